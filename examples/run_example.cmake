# Runs one example headless and checks its capture (cmake -P; see CMakeLists.txt).
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND ${PROGRAM} --backend=headless --fixed-step=0.016666666666666666 --immediate-vblank
                        --frames=${FRAMES} --capture=${CAPTURE} ${INPUT} ${args}
                RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${code}:\n${output}${errors}")
endif()
execute_process(COMMAND ${CHECK} ${CAPTURE} ${EXPECTED} RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${output}${errors}")
endif()
