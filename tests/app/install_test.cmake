# Installs the build into a fresh prefix and runs a script with the installed program, from a folder far
# from the source and build trees and with no GANGCITY_ASSETS, so only the installed files can serve it.
# Run by CTest: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DCONFIG=... -P install_test.cmake
execute_process(COMMAND mktemp -d --tmpdir gangcity-install-XXXXXX OUTPUT_VARIABLE prefix
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE made)
if(NOT made EQUAL 0 OR prefix STREQUAL "")
  message(FATAL_ERROR "cannot make a temporary prefix")
endif()

function(check)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --config ${CONFIG}
                  RESULT_VARIABLE installed OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT installed EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${log}")
  endif()
  foreach(file bin/gangcity share/gangcity/city.json share/gangcity/remote_config.json)
    if(NOT EXISTS ${prefix}/${file})
      message(FATAL_ERROR "the package has no ${file}")
    endif()
  endforeach()
  # No path of the source tree is written into the program to find its files.
  file(STRINGS ${prefix}/bin/gangcity source_paths REGEX "${SOURCE_DIR}/assets")
  if(source_paths)
    message(FATAL_ERROR "the installed program holds the source tree's assets path: ${source_paths}")
  endif()

  file(WRITE ${prefix}/work/installed.gcs
       "scene GangsterGamePlay\nexpect scene GangsterGamePlay\nexpect active OnClickPause true\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=GANGCITY_ASSETS ${prefix}/bin/gangcity script installed.gcs
                  WORKING_DIRECTORY ${prefix}/work RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out MATCHES "2 passed, 0 failed")
    message(FATAL_ERROR "the installed program's script run ended with ${status}:\n${out}\n${err}")
  endif()

  # Moved elsewhere, the package still finds its own assets; --assets names another folder.
  file(RENAME ${prefix} ${prefix}-moved)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=GANGCITY_ASSETS ${prefix}-moved/bin/gangcity map --out - --size 512
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
  file(RENAME ${prefix}-moved ${prefix})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the moved package's map ended with ${status}:\n${err}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env GANGCITY_ASSETS=${prefix}/work ${prefix}/bin/gangcity script installed.gcs
                  WORKING_DIRECTORY ${prefix}/work RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 2 OR NOT err MATCHES "cannot find the game's assets")
    message(FATAL_ERROR "a GANGCITY_ASSETS without the assets should stop the run with 2, got ${status}:\n${err}")
  endif()
endfunction()

check()
file(REMOVE_RECURSE ${prefix})
