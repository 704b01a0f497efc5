# Installs the build into a staging folder (DESTDIR) under the build tree and
# checks that the program, its removal helper and the helper's polkit action
# are where the installed program and polkit look for them.
#
# cmake -DBUILD_DIR=… -DSTAGE=… -DPROGRAM_FOLDER=… -DBIN_FOLDER=… -DPOLICY=… -P CheckInstall.cmake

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
