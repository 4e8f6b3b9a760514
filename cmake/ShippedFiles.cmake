# Files shipped beside the executable. The build folder's copy follows the source tree's file at
# every build: made when the file appears, renewed when it changes, removed when it is gone, so
# that a deleted (revoked) demo token is never read from a copy an earlier build left behind.
# Included, it defines ship_beside_executable; run with -P, it brings DESTINATION in line with
# SOURCE once.
if(CMAKE_SCRIPT_MODE_FILE)
  if(EXISTS "${SOURCE}" AND NOT IS_DIRECTORY "${SOURCE}")
    get_filename_component(folder "${DESTINATION}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${SOURCE}" "${DESTINATION}" ONLY_IF_DIFFERENT)
  else()
    file(REMOVE "${DESTINATION}")
  endif()
  return()
endif()

set(shipped_files_script "${CMAKE_CURRENT_LIST_FILE}")

# Keeps `path` (relative to the source tree) at the same place under the build folder, checked at
# every build of the ALL target and of each of the targets that follow (the executables that read
# the file): a build of the program alone, as scripts/run.sh makes, must not leave a revoked token
# behind for it to read.
function(ship_beside_executable path)
  string(MAKE_C_IDENTIFIER "shipped_${path}" target)
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/${path} -DDESTINATION=${CMAKE_BINARY_DIR}/${path}
      -P ${shipped_files_script}
    VERBATIM)
  foreach(reader IN LISTS ARGN)
    add_dependencies(${reader} ${target})
  endforeach()
endfunction()
