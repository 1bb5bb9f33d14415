# The demo as `make demo` plays it without a display, cut short: the tour's first three pages
# through the real tracker, each found, their items chosen by gaze, the run's summary printed.
# -DLUMIPAGE=exe -DCONTENT=folder -DOUT=folder.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${LUMIPAGE} run ${CONTENT} --camera virtual:${CONTENT}/camera/tour.json
                        --headless --seconds 22 --every 330 --out ${OUT}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
message("${out}${err}")
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the demo run exited with ${code}")
endif()
foreach(line "pages found: 3" "s  page3" "items chosen by gaze: 4" "s  FilmPage/Stars" "main-thread frame")
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the demo run's summary lacks \"${line}\"")
  endif()
endforeach()
file(READ ${OUT}/report.json report)
string(JSON chosen LENGTH "${report}" story itemsChosen)
if(NOT chosen EQUAL 4)
  message(FATAL_ERROR "report.json lists ${chosen} items chosen; expected 4")
endif()
file(REMOVE_RECURSE ${OUT})
