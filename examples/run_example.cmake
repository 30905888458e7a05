# Runs one example headless and checks its capture (cmake -P; see CMakeLists.txt).
# DEVICES, when set, is the device list offered to the program (AFTERIMAGE_DEVICES);
# TOLERANCE is "per-channel|fraction of pixels".
string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" ";" tolerance "${TOLERANCE}")
# Only the reference device's frame may become the expected picture.
set(environment "")
set(checker ${CMAKE_COMMAND} -E env --unset=AFTERIMAGE_UPDATE_GOLDEN ${CHECK})
if(DEVICES)
  set(environment ${CMAKE_COMMAND} -E env AFTERIMAGE_DEVICES=${DEVICES})
  set(checker ${CHECK})
endif()
execute_process(COMMAND ${environment} ${PROGRAM} --backend=headless --fixed-step=0.016666666666666666
                        --immediate-vblank --frames=${FRAMES} --capture=${CAPTURE} ${INPUT} ${args}
                RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${code}:\n${output}${errors}")
endif()
execute_process(COMMAND ${checker} ${CAPTURE} ${EXPECTED} ${tolerance}
                RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${output}${errors}")
endif()
