# Runs the example scenarios as CI would: against their peers (a Python HTTP-like device on
# 127.0.0.1, a serial device on a pseudo-terminal), checking the exit status (0 passed, 4 an
# expectation failed, 1 a scenario that does not read) and that the JUnit file has what the JUnit
# schema requires.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(scenarios ${EXAMPLES}/scenarios)

function(scenario want)
  execute_process(COMMAND ${PYTHON} ${scenarios}/with_peer.py ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
    TIMEOUT 120)
  if(NOT rc STREQUAL want)
    message(FATAL_ERROR "'${ARGN}' gave ${rc}, not ${want}:\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

scenario(0 ${scenarios}/http_device.py 47811 -- ${CLI} test ${scenarios}/http.wkt --junit ${WORK}/http.xml --json ${WORK}/http.jsonl)
if(NOT out MATCHES "PASS GET / answers 200 with a session" OR NOT out MATCHES "3 of 3 cases passed")
  message(FATAL_ERROR "http.wkt printed:\n${out}")
endif()
scenario(0 ${scenarios}/serial_device.py -- ${CLI} test ${scenarios}/serial.wkt --com 1={detail} --tap)
if(NOT out MATCHES "^TAP version 13\n1\\.\\.2\nok 1 - " OR out MATCHES "not ok")
  message(FATAL_ERROR "serial.wkt printed:\n${out}")
endif()
scenario(4 ${scenarios}/http_device.py 47811 -- ${CLI} test ${scenarios}/http_negative.wkt --junit ${WORK}/negative.xml)
if(NOT out MATCHES "FAIL GET /nope is expected to give 201" OR NOT out MATCHES "arrived:  hex  48 54 54 50 2F 31 2E 30 20 34 30 34")
  message(FATAL_ERROR "http_negative.wkt printed:\n${out}")
endif()

# The JUnit schema's required parts: testsuite name, tests and failures; testcase name and
# classname; failure message.
function(check_junit file cases failures)
  file(READ ${file} xml)
  # Entities end in ';', CMake's list separator.
  string(REPLACE ";" "," xml "${xml}")
  if(NOT xml MATCHES "^<\\?xml version=\"1\\.0\" encoding=\"UTF-8\"\\?>\n<testsuites ")
    message(FATAL_ERROR "${file} is no JUnit file:\n${xml}")
  endif()
  if(NOT xml MATCHES "<testsuite name=\"[^\"]+\" tests=\"${cases}\" failures=\"${failures}\" errors=\"0\" time=\"[0-9.]+\"")
    message(FATAL_ERROR "${file}: testsuite lacks name, tests=${cases} or failures=${failures}:\n${xml}")
  endif()
  string(REGEX MATCHALL "<testcase [^>]*>" testcases "${xml}")
  list(LENGTH testcases count)
  if(NOT count EQUAL cases)
    message(FATAL_ERROR "${file}: ${count} testcase elements, not ${cases}")
  endif()
  foreach(testcase IN LISTS testcases)
    if(NOT testcase MATCHES "name=\"[^\"]+\"" OR NOT testcase MATCHES "classname=\"[^\"]+\"")
      message(FATAL_ERROR "${file}: a testcase without name or classname: ${testcase}")
    endif()
  endforeach()
  string(REGEX MATCHALL "<failure message=\"[^\"]+\"" failed "${xml}")
  list(LENGTH failed count)
  if(NOT count EQUAL failures)
    message(FATAL_ERROR "${file}: ${count} failure elements with a message, not ${failures}")
  endif()
  if(NOT xml MATCHES "</testsuite>\n</testsuites>\n$")
    message(FATAL_ERROR "${file} is not closed")
  endif()
endfunction()
check_junit(${WORK}/http.xml 3 0)
check_junit(${WORK}/negative.xml 2 1)

# NDJSON: one object a line, records and verdicts, the summary last.
file(STRINGS ${WORK}/http.jsonl lines ENCODING UTF-8)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^{\"type\":\"(record|step|case|summary)\".*}$")
    message(FATAL_ERROR "http.jsonl: not a JSON object of a known type: ${line}")
  endif()
endforeach()
list(GET lines -1 last)
if(NOT last MATCHES "^{\"type\":\"summary\".*\"failed\":0,.*\"status\":0}$")
  message(FATAL_ERROR "http.jsonl ends with: ${last}")
endif()

# Scenarios that do not read: status 1 and one line with the file, line and key, never a wait
# (a FIFO as the data file, a file too large to send, a bad regular expression, an unknown variable).
execute_process(COMMAND mkfifo ${WORK}/fifo)
file(TOUCH ${WORK}/huge.bin)
file(SIZE ${WORK}/huge.bin ignored)
execute_process(COMMAND truncate -s 1G ${WORK}/huge.bin)
set(head "set = \"${scenarios}/http_client.wkt\"\n[[case]]\n[[case.step]]\n")
set(bad_cases
  "send = 1\nfile = \"fifo\"\n|bad.wkt:5: file: 'fifo' is not a regular file"
  "send = 1\nfile = \"huge.bin\"\n|bad.wkt:5: file: 'huge.bin' is larger than 16 MiB"
  "expect = 1\nregex = \"(x\"\n|bad.wkt:5: regex: does not compile at offset 2: "
  "send = 1\ntext = \"\${who}\"\n|bad.wkt:5: text: unknown variable 'who'"
  "send = 1\nhex = \"4\"\n|bad.wkt:5: hex: '4' is not a byte"
  "expect = 1\ntext = \"x\"\nwhen = 1\n|bad.wkt:6: when: unknown key"
  "wait = \"close\"\n|bad.wkt:4: port: missing")
foreach(case IN LISTS bad_cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 step)
  list(GET parts 1 want)
  string(REPLACE "\\n" "\n" step "${step}")
  file(WRITE ${WORK}/bad.wkt "${head}${step}")
  execute_process(COMMAND ${CLI} test bad.wkt WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 20)
  if(NOT rc EQUAL 1 OR NOT err MATCHES "^wirelisk-cli: [^\n]+\n$")
    message(FATAL_ERROR "'${step}' gave ${rc}: ${err}")
  endif()
  string(FIND "${err}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "'${step}' should say '${want}', said: ${err}")
  endif()
endforeach()
execute_process(COMMAND ${CLI} test ${WORK}/bad.wkt --bogus RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "an unknown option gave ${rc}: ${err}")
endif()

# run --json -: every record as a JSON line on standard output (nothing listens there: a refused
# connect, status 3).
execute_process(COMMAND ${CLI} run ${scenarios}/http_client.wkt port1.tcpClientRemotePort=9 port1.tcpClientReconnectOn=0
  --duration 5 --json - RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
if(NOT rc EQUAL 3 OR NOT out MATCHES "^{\"type\":\"record\",\"number\":1,\"port\":1,[^\n]*\"id\":10001,")
  message(FATAL_ERROR "run --json - gave ${rc}:\n${out}${err}")
endif()
