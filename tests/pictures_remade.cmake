# Runs the picture-making tool into a fresh folder and requires both files to be byte for byte
# the committed ones, so assets/ always is what tools/make_pictures makes.
#   cmake -DTOOL=<make_pictures> -DASSETS=<assets folder> -DOUT=<scratch folder> -P pictures_remade.cmake
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND "${TOOL}" "${OUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_pictures failed: ${status}")
endif()
foreach(name frame.bmp splash.bmp)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}/${name}" "${ASSETS}/${name}"
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "assets/${name} is not what tools/make_pictures makes now; run it and commit the result")
  endif()
  message(STATUS "${name}: made again byte for byte")
endforeach()
