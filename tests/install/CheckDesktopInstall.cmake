# Installs the build under another prefix into a staging folder (DESTDIR)
# under the build tree and checks that the desktop entry, the program's icon
# and its AppStream description follow the prefix, the entry naming the icon,
# while the polkit action lies where polkit reads actions whatever the prefix.
#
# cmake -DBUILD=… -DSTAGE=… -DPREFIX=… -DPOLKIT_FOLDER=… -P CheckDesktopInstall.cmake
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${STAGE}"
                        "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}\n${errors}")
endif()
set(data "${STAGE}${PREFIX}/share")
set(entry "${data}/applications/com.sorvane.app.desktop")
set(icon "${data}/icons/hicolor/scalable/apps/com.sorvane.app.svg")
foreach(file IN ITEMS "${entry}" "${icon}" "${data}/icons/hicolor/48x48/apps/com.sorvane.app.png"
                      "${data}/metainfo/com.sorvane.app.metainfo.xml"
                      "${STAGE}${POLKIT_FOLDER}/com.sorvane.app.remove-helper.policy")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
if(EXISTS "${data}/polkit-1")
  message(FATAL_ERROR "the polkit action followed the prefix to ${data}/polkit-1, where polkit does not read it")
endif()
file(STRINGS "${entry}" lines)
foreach(expected IN ITEMS "[Desktop Entry]" "Type=Application" "Name=Sorvane" "Exec=sorvane" "Icon=com.sorvane.app")
  list(FIND lines "${expected}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks \"${expected}\"")
  endif()
endforeach()
file(READ "${icon}" svg LIMIT 200)
if(NOT svg MATCHES "<svg")
  message(FATAL_ERROR "the installed icon is no SVG")
endif()
