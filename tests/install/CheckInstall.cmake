# Installs the build into a staging folder (DESTDIR) under the build tree and
# checks that the program, its removal helper and the helper's polkit action
# are where the installed program and polkit look for them, and that the
# desktop's files (entry, icons, AppStream description) are in place and
# pass the desktop's own validators without a remark.
#
# cmake -DBUILD_DIR=… -DSTAGE=… -DPROGRAM_FOLDER=… -DBIN_FOLDER=… -DPOLICY=…
#       -DDATA_FOLDER=… -DICON_SIZES=16,22,… -DDESKTOP_FILE_VALIDATE=… -DAPPSTREAMCLI=…
#       -P CheckInstall.cmake

file(REMOVE_RECURSE "${STAGE}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${STAGE}" "${CMAKE_COMMAND}" --install "${BUILD_DIR}"
  RESULT_VARIABLE _status OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${_output}")
endif()

function(require_executable path)
  if(IS_DIRECTORY "${STAGE}${path}" OR NOT EXISTS "${STAGE}${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
  execute_process(COMMAND test -x "${STAGE}${path}" RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "not executable: ${path}")
  endif()
endfunction()

set(_helper "${PROGRAM_FOLDER}/sorvane-remove-helper")
require_executable("${_helper}")
require_executable("${PROGRAM_FOLDER}/sorvane")
if(NOT EXISTS "${STAGE}${PROGRAM_FOLDER}/libsorvane-command-line.so")
  message(FATAL_ERROR "not installed: ${PROGRAM_FOLDER}/libsorvane-command-line.so")
endif()

# The marker of a build tree never reaches an install.
if(EXISTS "${STAGE}${PROGRAM_FOLDER}/sorvane-build-tree")
  message(FATAL_ERROR "the build-tree marker was installed")
endif()

# The launcher among the binaries leads to the program folder.
if(NOT IS_SYMLINK "${STAGE}${BIN_FOLDER}/sorvane")
  message(FATAL_ERROR "no link to the launcher in ${BIN_FOLDER}")
endif()
get_filename_component(_launcher "${STAGE}${BIN_FOLDER}/sorvane" REALPATH)
get_filename_component(_expected "${STAGE}${PROGRAM_FOLDER}/sorvane" REALPATH)
if(NOT _launcher STREQUAL _expected)
  message(FATAL_ERROR "${BIN_FOLDER}/sorvane leads to ${_launcher}, not to the program")
endif()

# The polkit action names the installed helper.
if(NOT EXISTS "${STAGE}${POLICY}")
  message(FATAL_ERROR "not installed: ${POLICY}")
endif()
file(READ "${STAGE}${POLICY}" _policy)
string(FIND "${_policy}" "<annotate key=\"org.freedesktop.policykit.exec.path\">${_helper}</annotate>" _at)
if(_at LESS 0)
  message(FATAL_ERROR "${POLICY} does not name ${_helper}:\n${_policy}")
endif()

# ---- the desktop's files ---------------------------------------------------

set(_data "${STAGE}${DATA_FOLDER}")
set(_entry "${_data}/applications/com.sorvane.app.desktop")
set(_metainfo "${_data}/metainfo/com.sorvane.app.metainfo.xml")
set(_icons "${_data}/icons/hicolor")
foreach(_file IN ITEMS "${_entry}" "${_metainfo}" "${_icons}/scalable/apps/com.sorvane.app.svg")
  if(NOT EXISTS "${_file}")
    message(FATAL_ERROR "not installed: ${_file}")
  endif()
endforeach()

# One picture per size, a PNG as large as its folder says (the width and the
# height are the big-endian words at bytes 16 and 20).
string(REPLACE "," ";" _sizes "${ICON_SIZES}")
foreach(_size IN LISTS _sizes)
  set(_png "${_icons}/${_size}x${_size}/apps/com.sorvane.app.png")
  if(NOT EXISTS "${_png}")
    message(FATAL_ERROR "not installed: ${_png}")
  endif()
  file(READ "${_png}" _head LIMIT 24 HEX)
  string(SUBSTRING "${_head}" 0 16 _signature)
  string(SUBSTRING "${_head}" 32 8 _width)
  string(SUBSTRING "${_head}" 40 8 _height)
  math(EXPR _width "0x${_width}")
  math(EXPR _height "0x${_height}")
  if(NOT _signature STREQUAL "89504e470d0a1a0a" OR NOT _width EQUAL _size OR NOT _height EQUAL _size)
    message(FATAL_ERROR "${_png} is no ${_size}x${_size} PNG (${_signature}, ${_width}x${_height})")
  endif()
endforeach()

# The entry has one main category and ties the program's windows to itself.
file(STRINGS "${_entry}" _lines)
foreach(_expected IN ITEMS "Categories=System;Filesystem;" "StartupWMClass=Sorvane" "Icon=com.sorvane.app")
  list(FIND _lines "${_expected}" _found)
  if(_found EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks \"${_expected}\"")
  endif()
endforeach()

# The desktop's validators: not a hint, warning or error. Neither reaches the
# network (appstreamcli is told so).
if(NOT DESKTOP_FILE_VALIDATE OR NOT APPSTREAMCLI)
  message(FATAL_ERROR "desktop-file-validate or appstreamcli is missing: scripts/install-deps installs them")
endif()
execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${_entry}"
  RESULT_VARIABLE _status OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
if(NOT _status EQUAL 0 OR NOT _output STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate (${_status}):\n${_output}")
endif()
execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net --no-color "${_metainfo}"
  RESULT_VARIABLE _status OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
if(NOT _status EQUAL 0 OR _output MATCHES "(^|\n)[EW]:")
  message(FATAL_ERROR "appstreamcli validate (${_status}):\n${_output}")
endif()
# The description names the entry it launches.
file(READ "${_metainfo}" _description)
if(NOT _description MATCHES "<launchable type=\"desktop-id\">com.sorvane.app.desktop</launchable>")
  message(FATAL_ERROR "the AppStream description does not launch com.sorvane.app.desktop")
endif()
