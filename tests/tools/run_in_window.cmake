# The player in a real window on a virtual X display: -DLUMIPAGE=exe -DCONTENT=folder.
# Says SKIP (which the test takes as skipped) when xvfb-run is not installed.
find_program(XVFB_RUN xvfb-run)
if(NOT XVFB_RUN)
  message("SKIP: xvfb-run is not installed (Debian: xvfb), so the window cannot be tried")
  return()
endif()
execute_process(COMMAND ${XVFB_RUN} -a ${LUMIPAGE} run ${CONTENT} --frames 5
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
message("${out}${err}")
if(NOT code EQUAL 0)
  message(FATAL_ERROR "lumipage run in a window under Xvfb exited with ${code}")
endif()
if(NOT out MATCHES "played 5 frames" OR out MATCHES "headless")
  message(FATAL_ERROR "the windowed run did not play its 5 frames in a window")
endif()
