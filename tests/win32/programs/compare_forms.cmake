# Runs the plain and the UNICODE build of one program headless with the same input, and
# fails unless both exit with 0 and their captured windows are the same file.
foreach(form PLAIN UNICODE)
  execute_process(COMMAND ${${form}} --backend=headless --immediate-vblank --input=${INPUT}
                          --capture=${WORK}/${form}.png
                  RESULT_VARIABLE code ERROR_VARIABLE errors)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${${form}} exited with ${code}:\n${errors}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/PLAIN.png ${WORK}/UNICODE.png RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "the plain and UNICODE builds drew different pictures: ${WORK}/PLAIN.png ${WORK}/UNICODE.png")
endif()
