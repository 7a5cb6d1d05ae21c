# Drives the headless runner as a user would: create, show and edit a set, read a log file,
# and check that mistakes give one clear line and a non-zero exit status.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run expect_ok)
  execute_process(COMMAND ${CLI} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_ok AND NOT rc EQUAL 0)
    message(FATAL_ERROR "'${ARGN}' failed (${rc}): ${err}")
  elseif(NOT expect_ok AND rc EQUAL 0)
    message(FATAL_ERROR "'${ARGN}' should have failed: ${out}")
  endif()
  if(NOT expect_ok AND NOT err MATCHES "^wirelisk-cli: [^\n]+\n$")
    message(FATAL_ERROR "'${ARGN}' should explain itself in one line, said: ${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# The version, then the libraries the runner uses, one a line.
run(TRUE --version)
if(NOT out MATCHES "^Wirelisk [0-9.]+\nLua 5\\.1\\.[0-9]+\nlibpcap version [^\n]+\n$")
  message(FATAL_ERROR "--version:\n${out}")
endif()
# The word lists the shell completions ask for: the fields, and one field's named values.
run(TRUE set fields)
if(NOT out MATCHES "^setName\n" OR NOT out MATCHES "\nport1\\.commType\n" OR NOT out MATCHES "\nport2\\.socketOptions\\.IP_TTL\n")
  message(FATAL_ERROR "set fields:\n${out}")
endif()
run(TRUE set fields port1.commType)
if(NOT out STREQUAL "TcpClient\nTcpServer\nUdp\nCom\n")
  message(FATAL_ERROR "set fields port1.commType:\n${out}")
endif()
run(FALSE set fields port1.commType port2.commType)

run(TRUE set new ${WORK}/s.wkx port1.commType=1 port1.tcpServerLocalPort=5000 setName=Demo)
run(TRUE set edit ${WORK}/s.wkx port2.usePort=true port2.udpDestAddr=127.0.0.2)
run(TRUE set show ${WORK}/s.wkx)
foreach(expected "setName = Demo" "port1.commType = 1  \\(TcpServer\\)" "port1.tcpServerLocalPort = 5000"
                 "port2.usePort = true" "port2.udpDestAddr = 127.0.0.2")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "set show lacks '${expected}':\n${out}")
  endif()
endforeach()
run(FALSE set edit ${WORK}/s.wkx port1.tcpServerLocalPort=70000)
run(FALSE set edit ${WORK}/s.wkx port9.usePort=1)
run(FALSE set show ${WORK}/missing.wkx)
file(WRITE ${WORK}/bad.wkx "not a set")
run(FALSE set show ${WORK}/bad.wkx)

# The text form: the demo set to .wkt and back is the same bytes, the text is the bundled one, and
# the commands read and write either form by the file's name.
run(TRUE set convert ${EXAMPLES}/demo.wkx ${WORK}/demo.wkt)
run(TRUE set convert ${WORK}/demo.wkt ${WORK}/demo-again.wkx)
file(READ ${EXAMPLES}/demo.wkx original HEX)
file(READ ${WORK}/demo-again.wkx again HEX)
if(NOT original STREQUAL again)
  message(FATAL_ERROR "demo.wkx -> .wkt -> .wkx changed the bytes")
endif()
file(READ ${WORK}/demo.wkt converted)
file(READ ${EXAMPLES}/demo.wkt bundled)
if(NOT converted STREQUAL bundled)
  message(FATAL_ERROR "examples/demo.wkt is not what examples/demo.wkx converts to")
endif()
run(TRUE set show ${EXAMPLES}/demo.wkx)
set(shown_binary "${out}")
run(TRUE set show ${WORK}/demo.wkt)
if(NOT out STREQUAL shown_binary OR NOT out MATCHES "port1.commType = 1  \\(TcpServer\\)")
  message(FATAL_ERROR "set show of the text form differs from the binary one:\n${out}")
endif()
run(TRUE set new ${WORK}/t.wkt port1.commType=TcpServer port1.tcpServerLocalPort=5000)
run(TRUE set edit ${WORK}/t.wkt port2.usePort=true)
file(READ ${WORK}/t.wkt text)
if(NOT text MATCHES "\n\\[port1\\]\n" OR NOT text MATCHES "\ntcpServerLocalPort = 5000\n" OR NOT text MATCHES "\nusePort = true\n")
  message(FATAL_ERROR "set new/edit of a .wkt did not write the text form:\n${text}")
endif()
file(WRITE ${WORK}/bad.wkt "[port1]\ntcpServerLocalPort = 70000\n")
execute_process(COMMAND ${CLI} set show ${WORK}/bad.wkt RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "bad.wkt:2: port1.tcpServerLocalPort: value '70000' out of range")
  message(FATAL_ERROR "a text set with a value out of range should name its line and key (${rc}): ${err}")
endif()
# Framing lives in the text form: shown by set show, checked with its line and key, and named
# when a .wkx cannot keep it.
run(TRUE set new ${WORK}/f.wkt port1.framing=length port1.lengthSize=4 port1.lengthOnError=close)
run(TRUE set show ${WORK}/f.wkt)
if(NOT out MATCHES "\nport1\\.framing = 2  \\(length\\)\n" OR NOT out MATCHES "\nport1\\.lengthSize = 4\n"
   OR NOT out MATCHES "\nport1\\.lengthOnError = 1  \\(close\\)\n")
  message(FATAL_ERROR "set show lacks the framing settings:\n${out}")
endif()
execute_process(COMMAND ${CLI} set convert ${WORK}/f.wkt ${WORK}/f.wkx RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err MATCHES "warning: [^\n]*f.wkx: a .wkx cannot keep port1.framing, port1.lengthSize, port1.lengthOnError")
  message(FATAL_ERROR "saving framing as .wkx should name what is lost (${rc}): ${err}")
endif()
file(WRITE ${WORK}/bad-framing.wkt "[port1]\nframing = \"idle\"\nlengthSize = 3\n")
execute_process(COMMAND ${CLI} set show ${WORK}/bad-framing.wkt RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "bad-framing.wkt:3: port1.lengthSize: value '3' for port1.lengthSize must be one of 1, 2, 4")
  message(FATAL_ERROR "a framing value that is not allowed should name its line and key (${rc}): ${err}")
endif()
# Responder rules live in the text form too: listed by set show, a bad one refused with its line
# and key, and named when a .wkx cannot keep them.
run(TRUE set show ${EXAMPLES}/http-mock.wkt)
if(NOT out MATCHES "\nport1\\.rules\\[1\\] = \\{ name = 'status', match = 'startsWith', text = 'GET /status '")
  message(FATAL_ERROR "set show lacks the responder rules:\n${out}")
endif()
run(TRUE set show ${EXAMPLES}/modbus-rtu-mock.wkt)
if(NOT out MATCHES "\nport1\\.rules\\[3\\] = \\{ name = 'read input registers: illegal function', match = 'hex'")
  message(FATAL_ERROR "set show lacks the Modbus-RTU-like device's rules:\n${out}")
endif()
execute_process(COMMAND ${CLI} set convert ${EXAMPLES}/http-mock.wkt ${WORK}/mock.wkx RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err MATCHES "warning: [^\n]*mock.wkx: a .wkx cannot keep port1.rules")
  message(FATAL_ERROR "saving rules as .wkx should name what is lost (${rc}): ${err}")
endif()
file(WRITE ${WORK}/bad-rule.wkt "[port1]\nusePort = true\n\n[[port1.rules]]\nmatch = \"regex\"\nregex = 'ab(c'\n")
execute_process(COMMAND ${CLI} set show ${WORK}/bad-rule.wkt RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "bad-rule.wkt:6: port1.rules\\[1\\].regex: does not compile: at offset 4")
  message(FATAL_ERROR "a regex that does not compile should name its line and key (${rc}): ${err}")
endif()
run(FALSE set convert ${WORK}/demo.wkt)
run(FALSE set convert ${WORK}/missing.wkt ${WORK}/x.wkx)

run(TRUE log ${FIXTURES}/four-records.wkl --print)
foreach(expected "0001  1:\\(-\\)  10:59:59.999  Socket処理開始" "0002  1:\\(-\\)  10:59:59.999  Send:0017:"
                 "IP:127.0.0.1 Port:5000" "0004  2:\\(1\\)  10:59:59.999  接続失敗")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "log --print lacks '${expected}':\n${out}")
  endif()
endforeach()
run(TRUE log ${FIXTURES}/four-records.wkl --csv ${WORK}/out.csv)
file(READ ${WORK}/out.csv csv HEX)
if(NOT csv MATCHES "^4e6f2c")   # "No,"
  message(FATAL_ERROR "CSV export does not start with its header line")
endif()
run(TRUE log ${FIXTURES}/four-records.wkl --text ${WORK}/out.txt)
run(FALSE log ${WORK}/s.wkx --print)
run(FALSE log ${FIXTURES}/four-records.wkl --csv ${WORK}/no/such/dir/out.csv)

# English texts and export headers when asked, by option or environment; Japanese stays the default.
run(TRUE --lang en log ${FIXTURES}/four-records.wkl --print)
foreach(expected "0001  1:\\(-\\)  10:59:59.999  Socket processing started" "0004  2:\\(1\\)  10:59:59.999  Connection failed")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "log --print --lang en lacks '${expected}':\n${out}")
  endif()
endforeach()
run(TRUE log ${FIXTURES}/four-records.wkl --csv ${WORK}/out-en.csv --lang=en)
file(READ ${WORK}/out-en.csv csv)
if(NOT csv MATCHES "^No,Port,Sub port,Date,Time," OR NOT csv MATCHES ",Socket processing started,")
  message(FATAL_ERROR "an English CSV export:\n${csv}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env WIRELISK_LANG=en ${CLI} log ${FIXTURES}/four-records.wkl --print
  RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Socket processing started")
  message(FATAL_ERROR "WIRELISK_LANG=en did not give English (${rc}):\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env WIRELISK_LANG=en ${CLI} --lang ja log ${FIXTURES}/four-records.wkl --print
  RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "Socket処理開始")
  message(FATAL_ERROR "--lang ja did not win over WIRELISK_LANG (${rc}):\n${out}")
endif()
run(FALSE --lang fr log ${FIXTURES}/four-records.wkl --print)

# The demo set on a port of its own: the server echoes what the client sends every second.
run(TRUE run ${EXAMPLES}/demo.wkx --duration 4 --save-log ${WORK}/run.wkl
    port1.tcpServerLocalPort=21945 port2.tcpClientRemotePort=21945)
foreach(expected "1:\\(1\\)  [0-9:.]+  Accept Port OK! \\(IP:127.0.0.1 Port:[0-9]+\\)"
                 "2:\\(-\\)  [0-9:.]+  Send:0017:4865" "1:\\(1\\)  [0-9:.]+  Recv:0017:4865"
                 "2:\\(-\\)  [0-9:.]+  Recv:0017:4865" "Socket処理は中断しました")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "run lacks '${expected}':\n${out}")
  endif()
endforeach()
# The server listens before its client connects, so a first run is clean.
if(out MATCHES "接続失敗")
  message(FATAL_ERROR "the demo's client connected before its server listened:\n${out}")
endif()
run(TRUE log ${WORK}/run.wkl --print)
# The runner takes the text form as well.
run(TRUE run ${WORK}/demo.wkt --duration 1 port1.tcpServerLocalPort=21947 port2.tcpClientRemotePort=21947)
if(NOT out MATCHES "Socket処理は中断しました")
  message(FATAL_ERROR "run of the text form printed:\n${out}")
endif()
# A missing auto-save folder is made, and the hour's file lands in it.
# The HTTP-like mock answers its own client by its rules, headless.
run(TRUE run ${EXAMPLES}/http-mock.wkt --duration 3 port1.tcpServerLocalPort=21951 port2.tcpClientRemotePort=21951)
foreach(expected "1:\\(1\\)  [0-9:.]+  応答ルール一致 \\(status\\)" "1:\\(1\\)  [0-9:.]+  Send:0071:4854 5450 2F31 2E30 2032 3030"
                 "2:\\(-\\)  [0-9:.]+  Recv:0071:4854 5450 2F31 2E30 2032 3030")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "run of the HTTP-like mock lacks '${expected}':\n${out}")
  endif()
endforeach()
run(TRUE run ${EXAMPLES}/demo.wkx --duration 1 --autosave ${WORK}/auto/new
    port1.tcpServerLocalPort=21946 port2.tcpClientRemotePort=21946)
file(GLOB autosaved ${WORK}/auto/new/AUTOSAVE*.wkl)
if(NOT autosaved)
  message(FATAL_ERROR "run --autosave into a missing folder wrote nothing")
endif()
file(WRITE ${WORK}/plainfile "")
run(FALSE run ${EXAMPLES}/demo.wkx --duration 1 --autosave ${WORK}/plainfile/sub)
run(FALSE run ${EXAMPLES}/demo.wkx --duration 1 port1.noSuchField=1)
run(FALSE run ${EXAMPLES}/demo.wkx --send 3:100)
# Numbers that are not numbers, or too large to be one, are usage errors and start nothing.
# An unknown field is a usage error (status 2) for every command, and a set that cannot be loaded
# says why.
foreach(command "set;new;${WORK}/unknown.wkx" "run;${EXAMPLES}/demo.wkx;--duration;1")
  execute_process(COMMAND ${CLI} ${command} port1.noSuchField=1 RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "'${command} port1.noSuchField=1' should exit with 2, not ${rc}: ${err}")
  endif()
endforeach()
execute_process(COMMAND ${CLI} run ${WORK}/bad.wkx RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "cannot load '.*bad.wkx': not a communication-set file")
  message(FATAL_ERROR "run of a file that is not a set said (${rc}): ${err}")
endif()
foreach(bad "--duration;nan" "--duration;inf" "--duration;2x" "--records;99999999999999999999" "--records;12abc")
  run(FALSE run ${EXAMPLES}/demo.wkx ${bad})
endforeach()
# A client whose server is missing ends on an error: exit status 3.
execute_process(COMMAND ${CLI} run ${EXAMPLES}/demo.wkx --duration 3 port1.usePort=false
                port2.tcpClientReconnectOn=false port2.tcpClientRemotePort=1
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 3 OR NOT out MATCHES "接続失敗")
  message(FATAL_ERROR "a refused client should end with status 3 (got ${rc}): ${out}${err}")
endif()

# A COM port mapped to a device that does not exist: the open error with its system number, and
# exit status 3. The number and the serial messages are explained by "errors".
run(TRUE set new ${WORK}/com.wkx port1.commType=Com port2.usePort=false)
execute_process(COMMAND ${CLI} run ${WORK}/com.wkx --duration 2 --com 1=${WORK}/no-such-tty
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 3 OR NOT out MATCHES "シリアル処理開始.*COMポートオープンエラー.*シリアル処理終了")
  message(FATAL_ERROR "a COM port without its device should end with status 3 (got ${rc}): ${out}${err}")
endif()
run(FALSE run ${WORK}/com.wkx --com 0=/dev/ttyS0)
run(FALSE run ${WORK}/com.wkx --com 1=)
run(TRUE errors 20003)
if(NOT out MATCHES "COMポートオープンエラー")
  message(FATAL_ERROR "errors 20003 printed: ${out}")
endif()
run(TRUE errors 2)
if(NOT out MATCHES "The system cannot find the file specified.")
  message(FATAL_ERROR "errors 2 printed: ${out}")
endif()

# A script with a syntax error: the load error pair, then status 3. The port is UDP on 127.0.0.1,
# so the script starts without a peer.
file(WRITE ${WORK}/bad.lua "function OnConnected(\n")
run(TRUE set new ${WORK}/script.wkx port1.commType=Udp port1.udpBindMode=BindAddress port1.udpBindAddr=127.0.0.1 port1.udpBindPort=0
    port1.scriptOn=1 port1.scriptText=@${WORK}/bad.lua port2.usePort=false)
# A set that carries code is a program: from a folder nobody trusted it runs only with --trust.
execute_process(COMMAND ${CLI} run ${WORK}/script.wkx --duration 2
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "would run code \\(Port1: Lua script \\(1 line\\)\\) and its folder '.*' is not trusted: run it with --trust")
  message(FATAL_ERROR "a set with a script from an untrusted folder should be refused with status 2 (got ${rc}): ${out}${err}")
endif()
execute_process(COMMAND ${CLI} run ${WORK}/script.wkx --duration 2 --trust
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 3 OR NOT out MATCHES "ｽｸﾘﾌﾟﾄ 警告 \\(ｽｸﾘﾌﾟﾄﾛｰﾄﾞｴﾗｰ\\).*ｽｸﾘﾌﾟﾄ ｴﾗｰ詳細")
  message(FATAL_ERROR "a script that does not load should end with status 3 (got ${rc}): ${out}${err}")
endif()

# The example extension by its bare name, found next to the runner: its message is printed. A
# library that is nowhere to be found is named in the load error.
run(TRUE set new ${WORK}/ext.wkx port1.commType=Udp port1.udpBindMode=BindAddress port1.udpBindAddr=127.0.0.1 port1.udpBindPort=0
    port1.extensionOn=1 port1.extensionDllPath=wkx_example.so port1.extensionDllSettings=574B584501000000 port2.usePort=false)
execute_process(COMMAND ${CLI} run ${WORK}/ext.wkx --duration 1 --trust
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "拡張DLL 情報 \\(echo mode: upper case\\)")
  message(FATAL_ERROR "the example extension should run and say its mode (got ${rc}): ${out}${err}")
endif()
run(TRUE set edit ${WORK}/ext.wkx port1.extensionDllPath=wkx_missing.so)
execute_process(COMMAND ${CLI} run ${WORK}/ext.wkx --duration 1 --trust
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT out MATCHES "DLL接続エラー \\(wkx_missing.so: not found in the extension folders")
  message(FATAL_ERROR "a missing extension should be named in the load error (got ${rc}): ${out}${err}")
endif()

# A relative path in a set is taken from the set's folder, wherever the runner is started. The
# folder is trusted in the preferences, so no --trust is needed.
file(WRITE $ENV{XDG_CONFIG_HOME}/Trelvik/Wirelisk.ini "[Scripts]\nFOLDER1=\"${WORK}/extset\"\n")
get_filename_component(cli_dir ${CLI} DIRECTORY)
file(MAKE_DIRECTORY ${WORK}/extset/lib)
file(COPY ${cli_dir}/wkx_example.so DESTINATION ${WORK}/extset/lib)
run(TRUE set new ${WORK}/extset/rel.wkx port1.commType=Udp port1.udpBindMode=BindAddress port1.udpBindAddr=127.0.0.1 port1.udpBindPort=0
    port1.extensionOn=1 port1.extensionDllPath=lib/wkx_example.so port1.extensionDllSettings=574B584501000000 port2.usePort=false)
execute_process(COMMAND ${CLI} run ${WORK}/extset/rel.wkx --duration 1 WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "拡張DLL 情報 \\(echo mode: upper case\\)")
  message(FATAL_ERROR "a library beside the set should load from another directory (got ${rc}): ${out}${err}")
endif()

# Packets of a capture file: printed, filtered by the built-in list, converted to a packet log and
# read back, and exported as the CSV digest.
set(SAMPLE ${FIXTURES}/capture/sample.pcap)
run(TRUE packets ${SAMPLE} --print)
foreach(expected "192.168.1.10 1025  ->    192.168.1.20 80        40  TCP-HTTP    \\[Syn\\] Seq=1000 Ack=0"
                 "5  [0-9:.]+     192.168.1.10 ---   ->       224.0.0.1 ---       28  IGMP")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "packets --print lacks '${expected}':\n${out}")
  endif()
endforeach()
set(all "${out}")
run(TRUE packets ${SAMPLE} --wkp ${WORK}/sample.wkp)
run(TRUE packets ${WORK}/sample.wkp --print)
if(NOT out STREQUAL all)
  message(FATAL_ERROR "the packet log does not read back as the capture file it came from:\n${out}")
endif()
run(TRUE packets ${SAMPLE} --print --filter-mode 1 --only-shown --range 2-5)
string(REGEX MATCHALL "TCP-HTTP" http "${out}")
list(LENGTH http http_rows)
if(NOT http_rows EQUAL 2 OR out MATCHES "ICMP|IGMP|UDP")
  message(FATAL_ERROR "--filter-mode 1 --only-shown --range 2-5 should list the two HTTP rows:\n${out}")
endif()
run(TRUE packets ${SAMPLE} --csv ${WORK}/sample.csv)
# Read as hex: file(READ) would hide the CR of the CR LF line ends.
file(READ ${WORK}/sample.csv csv HEX)
string(HEX "No.,Time,Source,Destination,Protocol,Size,Info,S Port,D Port" header)
if(NOT csv MATCHES "^${header}0d0a312c")
  message(FATAL_ERROR "the CSV digest should start with its header line and CR LF:\n${csv}")
endif()
run(FALSE packets ${FIXTURES}/four-records.wkl --print)
run(FALSE packets ${SAMPLE} --print --range 4-9)

# A capture on an address this host does not have fails at the step that finds the interface,
# with status 3; one on 127.0.0.1 runs (as root) or says how to get the permission.
execute_process(COMMAND ${CLI} capture --address 192.0.2.1 --duration 1
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 3 OR NOT err MATCHES "Socket Bind Error\\.\\.\\. .*192\\.0\\.2\\.1.*Code = 10049")
  message(FATAL_ERROR "capture on 192.0.2.1 should fail with status 3 (got ${rc}): ${out}${err}")
endif()
# Output paths are checked before the capture starts: a missing folder is status 2 with one line,
# ahead of the interface (this address would fail with 3 once the capture began).
foreach(output "--wkp;${WORK}/no-such-folder/live.wkp" "--pcap;${WORK}/no-such-folder/live.pcap"
               "--autosave;${WORK}/no-such-folder" "--wkp;${WORK}")
  execute_process(COMMAND ${CLI} capture --address 192.0.2.1 --duration 1 ${output}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 2 OR NOT err MATCHES "^wirelisk-cli: cannot write [^\n]*(does not exist|is a folder)\n$")
    message(FATAL_ERROR "capture ${output} should be refused before it starts (got ${rc}): ${out}${err}")
  endif()
endforeach()
execute_process(COMMAND ${CLI} capture --address 127.0.0.1 --duration 0.5 --csv --wkp ${WORK}/live.wkp
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  if(NOT err MATCHES "captured [0-9]+ packets, [0-9]+ dropped by the kernel" OR NOT EXISTS ${WORK}/live.wkp)
    message(FATAL_ERROR "a capture should end with its counts and its file: ${out}${err}")
  endif()
elseif(NOT rc EQUAL 3 OR NOT err MATCHES "CAP_NET_RAW")
  message(FATAL_ERROR "capture on 127.0.0.1 failed (${rc}): ${out}${err}")
endif()

# The capture helper beside the runner refuses what it was not made for, in one line and the usage,
# with status 2; given good arguments and no input it opens lo and ends at once (status 0, the
# stream's header and nothing else), or says it may not (status 4) where the build has no rights.
get_filename_component(bin ${CLI} DIRECTORY)
set(helper ${bin}/wirelisk-capture-helper)
foreach(bad "--interface|lo/id" "--interface|abcdefghijklmnop" "--interface|lo|--snaplen|99999999999" "--interface"
            "--interface|lo|--filter|ip|--snaplen|100|--bogus" "--address|127.0.0.01" "")
  string(REPLACE "|" ";" args "${bad}")
  execute_process(COMMAND ${helper} ${args} INPUT_FILE /dev/null RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 2 OR NOT out STREQUAL "" OR NOT err MATCHES "^wirelisk-capture-helper: [^\n]+\nusage: wirelisk-capture-helper [^\n]+\n$")
    message(FATAL_ERROR "the capture helper should refuse '${bad}' (got ${rc}): ${out}${err}")
  endif()
endforeach()
execute_process(COMMAND ${helper} --interface lo --filter "udp port 9" INPUT_FILE /dev/null
                RESULT_VARIABLE rc OUTPUT_FILE ${WORK}/helper.stream ERROR_VARIABLE err TIMEOUT 20)
if(rc EQUAL 0)
  file(SIZE ${WORK}/helper.stream length)
  file(READ ${WORK}/helper.stream mark LIMIT 4)
  if(NOT mark STREQUAL "WKCH" OR NOT length EQUAL 16)
    message(FATAL_ERROR "the capture helper's stream without packets should be its 16-byte header (${length} bytes)")
  endif()
elseif(NOT rc EQUAL 4 OR NOT err MATCHES "is not permitted")
  message(FATAL_ERROR "the capture helper on lo failed (${rc}): ${err}")
endif()

run(TRUE errors 10048)
if(NOT out MATCHES "WSAEADDRINUSE \\(10048\\)\nAddress already in use")
  message(FATAL_ERROR "errors 10048 printed: ${out}")
endif()
run(FALSE errors 12345)
run(FALSE frobnicate)
file(REMOVE_RECURSE ${WORK})
