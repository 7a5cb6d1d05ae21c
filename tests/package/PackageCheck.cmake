# Builds the Debian package, unpacks it into a scratch root and checks it as an installation: the
# files are where they belong, the package names its libraries, and the installed runner works
# from there, finding the installed extension and Lua module in its own library folder. The capture
# helper's set-up (group, owner, mode, capabilities) is run and checked when this runs as root.
# Arguments: CPACK_CONFIG, WORK, ARCH (multiarch), VERSION, MAN_PAGES, CC.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/config ${WORK}/data)

# Runs a command that must succeed; its standard output lands in `out`.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE err TIMEOUT 500)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "'${ARGN}' failed (${rc}):\n${output}${err}")
  endif()
  set(out "${output}" PARENT_SCOPE)
endfunction()

run(cpack -G DEB --config ${CPACK_CONFIG} -B ${WORK}/out)
file(GLOB packages ${WORK}/out/wirelisk_*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages: ${packages}")
endif()

run(dpkg-deb --field ${packages} Package Version Architecture Depends)
if(NOT out MATCHES "^Package: wirelisk\nVersion: ${VERSION}\n")
  message(FATAL_ERROR "package fields:\n${out}")
endif()
foreach(dependency libqt6widgets6 libqt6gui6 libqt6core6 liblua5.1-0 libpcap0.8 libc6 "libstdc\\+\\+6" qt6-qpa-plugins
                   adduser libcap2-bin)
  if(NOT out MATCHES "Depends:[^\n]*[ ,]${dependency}[ ,\n]")
    message(FATAL_ERROR "the package does not depend on ${dependency}:\n${out}")
  endif()
endforeach()

set(root ${WORK}/root)
run(dpkg-deb -x ${packages} ${root})
set(lib usr/lib/${ARCH}/wirelisk)
set(expected
  usr/bin/wirelisk usr/bin/wirelisk-cli
  ${lib}/extensions/wkx_example.so ${lib}/extensions/wkx_framer.so ${lib}/extensions/wkx_heartbeat.so
  ${lib}/lua/wirelisk_checksum.so ${lib}/wirelisk-capture-helper
  usr/share/wirelisk/examples/demo.wkx usr/share/wirelisk/examples/demo.wkl
  usr/share/wirelisk/examples/scripts/echo_counter.lua usr/share/wirelisk/examples/extension/example_extension.c
  usr/share/wirelisk/examples/luamodule/wirelisk_checksum.c usr/share/wirelisk/examples/luamodule/README.md
  usr/include/wirelisk/extension.h usr/lib/${ARCH}/pkgconfig/wirelisk-extension.pc
  usr/share/applications/wirelisk.desktop usr/share/metainfo/io.github.trelvik.Wirelisk.metainfo.xml
  usr/share/mime/packages/wirelisk.xml
  usr/share/icons/hicolor/48x48/apps/wirelisk.png usr/share/icons/hicolor/256x256/apps/wirelisk.png
  usr/share/icons/hicolor/48x48/mimetypes/application-x-wirelisk-document.png
  usr/share/icons/hicolor/48x48/mimetypes/application-x-wirelisk-log.png
  usr/share/bash-completion/completions/wirelisk-cli usr/share/zsh/vendor-completions/_wirelisk-cli
  usr/share/doc/wirelisk/README.md)
if(MAN_PAGES)
  list(APPEND expected usr/share/man/man1/wirelisk.1.gz usr/share/man/man1/wirelisk-cli.1.gz)
endif()
foreach(path IN LISTS expected)
  if(NOT EXISTS ${root}/${path})
    message(FATAL_ERROR "the package lacks /${path}")
  endif()
endforeach()
# Nothing but the two programs in bin/, and no build files among the examples.
file(GLOB bin RELATIVE ${root}/usr/bin ${root}/usr/bin/*)
if(NOT bin STREQUAL "wirelisk;wirelisk-cli")
  message(FATAL_ERROR "/usr/bin holds ${bin}")
endif()
file(GLOB_RECURSE build_files ${root}/usr/share/wirelisk/*CMakeLists.txt)
if(build_files)
  message(FATAL_ERROR "the examples carry build files: ${build_files}")
endif()

# The installed programs run from the scratch root, with the system's libraries.
set(cli ${root}/usr/bin/wirelisk-cli)
run(${cli} --version)
if(NOT out MATCHES "^Wirelisk ${VERSION}\nLua 5\\.1\\.[0-9]+\nlibpcap version [^\n]+\n$")
  message(FATAL_ERROR "wirelisk-cli --version:\n${out}")
endif()
run(${root}/usr/bin/wirelisk --version)
if(NOT out MATCHES "^Wirelisk ${VERSION}\nQt 6\\.[^\n]+\nLua 5\\.1\\.[0-9]+\nlibpcap version [^\n]+\n$")
  message(FATAL_ERROR "wirelisk --version:\n${out}")
endif()

# The installed demo set, on ports of its own, for a short run.
set(ENV{XDG_CONFIG_HOME} ${WORK}/config)
set(ENV{XDG_DATA_HOME} ${WORK}/data)
run(${cli} run ${root}/usr/share/wirelisk/examples/demo.wkx --duration 3
    port1.tcpServerLocalPort=21967 port2.tcpClientRemotePort=21967)
if(NOT out MATCHES "Recv:0017:4865")
  message(FATAL_ERROR "the installed demo set exchanged nothing:\n${out}")
endif()

# A bare extension name and a Lua module function, both found in the installed library folder
# (the user's folders are empty, and neither file is beside the program).
file(WRITE ${WORK}/crc.lua "function OnConnected()\n  Logput(1, string.format('CRC %04X', Crc16Modbus('123456789')))\nend\n"
  "function OnSendPush() end\nfunction OnTimer(id) end\nfunction OnReceive(data) end\nfunction OnDisConnected() end\n")
run(${cli} set new ${WORK}/code.wkx
    port1.commType=Udp port1.udpBindMode=BindAddress port1.udpBindAddr=127.0.0.1 port1.udpBindPort=0
    port1.extensionOn=1 port1.extensionDllPath=wkx_example.so port1.extensionDllSettings=574B584501000000
    port2.usePort=1 port2.commType=Udp port2.udpBindMode=BindAddress port2.udpBindAddr=127.0.0.1 port2.udpBindPort=0
    port2.scriptOn=1 port2.scriptText=@${WORK}/crc.lua)
run(${cli} run ${WORK}/code.wkx --duration 1 --trust)
if(NOT out MATCHES "拡張DLL 情報 \\(echo mode: upper case\\)")
  message(FATAL_ERROR "the installed example extension did not run:\n${out}")
endif()
if(NOT out MATCHES "CRC 4B37")
  message(FATAL_ERROR "the installed Lua module was not loaded:\n${out}")
endif()

# Extension authors: pkg-config names the installed header, and an example builds against it.
set(ENV{PKG_CONFIG_PATH} ${root}/usr/lib/${ARCH}/pkgconfig)
run(pkg-config --modversion wirelisk-extension)
if(NOT out STREQUAL "${VERSION}\n")
  message(FATAL_ERROR "pkg-config --modversion: ${out}")
endif()
run(pkg-config --define-variable=prefix=${root}/usr --cflags wirelisk-extension)
string(STRIP "${out}" cflags)
if(NOT cflags STREQUAL "-I${root}/usr/include")
  message(FATAL_ERROR "pkg-config --cflags: ${cflags}")
endif()
run(${CC} -std=c11 -shared -fPIC ${cflags} -o ${WORK}/my_echo.so ${root}/usr/share/wirelisk/examples/extension/example_extension.c)

# The desktop files as the desktop's own tools read them.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  run(${DESKTOP_FILE_VALIDATE} ${root}/usr/share/applications/wirelisk.desktop)
endif()
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  run(${APPSTREAMCLI} validate --no-net ${root}/usr/share/metainfo/io.github.trelvik.Wirelisk.metainfo.xml)
endif()
find_program(UPDATE_MIME_DATABASE update-mime-database)
if(UPDATE_MIME_DATABASE)
  file(COPY ${root}/usr/share/mime/packages/wirelisk.xml DESTINATION ${WORK}/mime/packages)
  run(${UPDATE_MIME_DATABASE} ${WORK}/mime)
  file(READ ${WORK}/mime/globs2 globs)
  foreach(pair "x-wirelisk-document:\\*\\.wkx" "x-wirelisk-log:\\*\\.wkl" "x-wirelisk-packets:\\*\\.wkp"
               "x-wirelisk-filters:\\*\\.wkc" "x-wirelisk-text-set:\\*\\.wkt")
    if(NOT globs MATCHES "application/${pair}")
      message(FATAL_ERROR "the MIME database lacks ${pair}:\n${globs}")
    endif()
  endforeach()
endif()

# The runner's bash completion, driven as bash drives it, asks the installed runner for fields.
set(completion ${root}/usr/share/bash-completion/completions/wirelisk-cli)
# Each case: the line after the program, the index of bash's current word, the candidates.
set(cases
  "run|1|run"
  "run --d|2|--duration --data-file --data-hex"
  "set e|2|edit"
  "set edit x.wkx port1.commT|4|port1.commType="
  "set edit x.wkx port1.commType=Tcp|6|TcpClient TcpServer"
  "run x.wkx port2.usePort=|4|=true =false"
  "te|1|test"
  "test --j|2|--junit --json")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 line)
  list(GET parts 1 cword)
  list(GET parts 2 want)
  # COMP_WORDS as bash splits them: '=' is a word of its own.
  string(REPLACE "=" " = " split "${cli} ${line}")
  execute_process(COMMAND bash -c "source '${completion}'
    COMP_LINE='${cli} ${line}'; COMP_POINT=\${#COMP_LINE}
    read -r -a COMP_WORDS <<< '${split}'
    COMP_CWORD=${cword}
    _wirelisk_cli
    printf '%s\\n' \"\${COMPREPLY[*]}\""
    RESULT_VARIABLE rc OUTPUT_VARIABLE got ERROR_VARIABLE err)
  string(STRIP "${got}" got)
  if(NOT rc EQUAL 0 OR NOT got STREQUAL want)
    message(FATAL_ERROR "completing '${line}' gave '${got}', not '${want}' ${err}")
  endif()
endforeach()
find_program(ZSH zsh)
if(ZSH)
  run(${ZSH} -n ${root}/usr/share/zsh/vendor-completions/_wirelisk-cli)
endif()

# The manual pages are readable roff with their names.
if(MAN_PAGES)
  foreach(page wirelisk wirelisk-cli)
    run(gzip -dc ${root}/usr/share/man/man1/${page}.1.gz)
    if(NOT out MATCHES "\n\\.TH \"${page}\" \"1\"")
      message(FATAL_ERROR "${page}.1 has no title line")
    endif()
  endforeach()
endif()
# The capture helper: mode 0750 in the package itself, so that it is never runnable by all, not
# even between unpacking and the postinst.
set(helper ${root}/${lib}/wirelisk-capture-helper)
run(dpkg-deb -c ${packages})
if(NOT out MATCHES "\n-rwxr-x--- root/root [^\n]* \\./${lib}/wirelisk-capture-helper\n")
  message(FATAL_ERROR "the capture helper is not -rwxr-x--- root/root in the package:\n${out}")
endif()
# As installed, it refuses what it was not made for, in one line and a status of its own.
execute_process(COMMAND ${helper} --interface "../lo" RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT output STREQUAL "" OR NOT err MATCHES "^wirelisk-capture-helper: \"../lo\" is not an interface name")
  message(FATAL_ERROR "the installed capture helper took a bad interface name (${rc}): ${output}${err}")
endif()
# The maintainer scripts that set it up and take the group away again.
run(dpkg-deb -e ${packages} ${WORK}/control)
foreach(pair "postinst:addgroup --system" "postinst:setcap cap_net_raw,cap_net_admin\\+ep" "postinst:chmod 0750"
             "postrm:delgroup --system")
  string(REPLACE ":" ";" parts "${pair}")
  list(GET parts 0 script)
  list(GET parts 1 words)
  file(READ ${WORK}/control/${script} text)
  if(NOT text MATCHES "${words}")
    message(FATAL_ERROR "the package's ${script} lacks '${words}':\n${text}")
  endif()
endforeach()

# The set-up itself needs root: the scripts run on the unpacked tree (dpkg's DPKG_ROOT), and the
# group they add is the host's, so it is taken away again unless it was there before.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
find_program(GETCAP getcap PATHS /usr/sbin /sbin)
find_program(SETPRIV setpriv)
if(NOT uid STREQUAL "0" OR NOT GETCAP)
  message(STATUS "package: the capture helper's group, mode and capabilities are not checked: that needs root"
                 " and getcap (libcap2-bin), and this runs as uid ${uid}")
else()
  execute_process(COMMAND getent group wirelisk-capture RESULT_VARIABLE had_group OUTPUT_QUIET)
  set(ENV{DPKG_ROOT} ${root})
  run(sh ${WORK}/control/postinst configure)
  # Whatever is found wrong, the group goes again before the check fails.
  set(problem "")
  execute_process(COMMAND stat -c "%a %U:%G" ${helper} OUTPUT_VARIABLE mode)
  execute_process(COMMAND ${GETCAP} ${helper} OUTPUT_VARIABLE caps)
  if(NOT mode STREQUAL "750 root:wirelisk-capture\n")
    set(problem "the installed capture helper is ${mode}, not 750 root:wirelisk-capture")
  elseif(NOT caps MATCHES " cap_net_admin,cap_net_raw=ep\n$")
    set(problem "the installed capture helper has the capabilities '${caps}', not cap_net_admin,cap_net_raw=ep")
  elseif(SETPRIV)
    # A member of the group captures through it without root (it opens lo and ends at the end of
    # its input); anyone else may not even run it. The exec is a shell's, as setpriv itself still
    # holds root's capabilities when it runs its command.
    execute_process(COMMAND getent group wirelisk-capture OUTPUT_VARIABLE entry)
    string(REGEX REPLACE "^[^:]*:[^:]*:([0-9]+):.*" "\\1" gid "${entry}")
    set(as_member ${SETPRIV} --reuid=nobody --regid=nogroup --groups=${gid})
    set(as_other ${SETPRIV} --reuid=nobody --regid=nogroup --clear-groups)
    execute_process(COMMAND ${as_member} sh -c "exec \"$0\" --interface lo" ${helper}
                    INPUT_FILE /dev/null RESULT_VARIABLE rc OUTPUT_FILE ${WORK}/member.stream ERROR_VARIABLE err TIMEOUT 20)
    file(READ ${WORK}/member.stream mark LIMIT 4)
    if(NOT rc EQUAL 0 OR NOT mark STREQUAL "WKCH")
      set(problem "a member of wirelisk-capture could not capture through the helper (${rc}): ${err}")
    endif()
    execute_process(COMMAND ${as_other} sh -c "exec \"$0\" --interface lo" ${helper}
                    INPUT_FILE /dev/null RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err TIMEOUT 20)
    if(NOT rc EQUAL 126 OR NOT err MATCHES "Permission denied")
      set(problem "a user outside wirelisk-capture ran the capture helper (${rc}): ${err}")
    endif()
    # The installed runner, run by a member, may not capture itself and goes through the helper.
    if(NOT problem)
      execute_process(COMMAND ${as_member} ${cli} capture --address 127.0.0.1 --duration 0.5
                      RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err TIMEOUT 30)
      if(NOT rc EQUAL 0 OR NOT err MATCHES "captured [0-9]+ packets")
        set(problem "the installed runner, run by a member of wirelisk-capture, did not capture (${rc}): ${err}")
      endif()
    endif()
  endif()
  if(NOT had_group EQUAL 0)
    run(sh ${WORK}/control/postrm purge)
    execute_process(COMMAND getent group wirelisk-capture RESULT_VARIABLE has_group OUTPUT_QUIET)
    if(has_group EQUAL 0 AND NOT problem)
      set(problem "the package's postrm purge left the group wirelisk-capture")
    endif()
  endif()
  if(problem)
    message(FATAL_ERROR "${problem}")
  endif()
  unset(ENV{DPKG_ROOT})
endif()
message(STATUS "package ${packages} checked")
