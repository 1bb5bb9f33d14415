# The demo as `make demo` plays it without a display, cut short: the tour's first three pages
# through the real tracker, each found, their items chosen by gaze, the first film's step
# recorded for the demo parent's child in the store, the run's summary printed with how soon each
# page was found.
# -DLUMIPAGE=exe -DCONTENT=folder -DOUT=folder.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${LUMIPAGE} run ${CONTENT} --scene AR --camera virtual:${CONTENT}/camera/tour.json
                        --headless --seconds 27 --every 400 --out ${OUT} --demo-parent
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
message("${out}${err}")
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the demo run exited with ${code}")
endif()
foreach(line "pages found: 3" "s  page3" "items chosen by gaze: 5" "s  FilmPage/Stars" "main-thread frame"
             "detection latency (a page's first picture in view to the page found), over 3 page visits: "
             "demo parent demo-parent@example.org: signed in; 1 step recorded for Demo and in the store" "  Films: Stars")
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the demo run's summary lacks \"${line}\"")
  endif()
endforeach()
file(READ ${OUT}/report.json report)
string(JSON chosen LENGTH "${report}" story itemsChosen)
if(NOT chosen EQUAL 5)
  message(FATAL_ERROR "report.json lists ${chosen} items chosen; expected 5")
endif()
string(JSON missed GET "${report}" story detectionLatency missed)
if(NOT missed EQUAL 0)
  message(FATAL_ERROR "report.json says ${missed} page visits went unseen")
endif()
file(REMOVE_RECURSE ${OUT})
