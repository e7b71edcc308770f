# orvalis-cli batch as a program: one PNG chart image per site, made without
# a display; a chart image that cannot be written stops the batch at its site.
# -DCLI=<orvalis-cli> -DWORK=<scratch folder> -DIMAGES=ON|OFF (whether the build draws charts)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/img")

set(months_t "   -0.4    1.2    5.5   10.4   15.3   18.4   20.2   19.7   15.7   10.1    4.8    1.1")
set(months_mx "   13.8   17.6   23.4   27.5   31.1   33.9   35.5   34.6   30.9   24.9   18.6   14.2")
set(months_mn "  -17.4  -15.2   -9.8   -3.1    1.0    5.4    8.3    7.4    2.8   -3.3   -8.6  -14.0")
set(months_p "   37.2   39.4   46.1   51.7   61.8   70.2   68.3   57.9   53.0   40.2   50.3   43.5")
set(months_r "   95.0  160.0  265.0  370.0  470.0  500.0  505.0  430.0  315.0  195.0  105.0   75.0")
set(months_h "   81.0   76.0   69.0   64.0   65.0   65.0   64.0   67.0   72.0   77.0   81.0   83.0")
foreach(site IN ITEMS "north;    48.2" "south;   -33.9")
  list(GET site 0 name)
  list(GET site 1 lat)
  file(WRITE "${WORK}/${name}.dat"
    "Site ${name}\r\n${lat}    16.4    203\r\n${months_t}\r\n${months_mx}\r\n${months_mn}\r\n"
    "${months_p}\r\n${months_r}\r\n${months_h}\r\n      0      0      0      0\r\n")
endforeach()

function(run_batch ini result_var err_var)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
            "${CLI}" batch "${ini}"
    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  set(${result_var} "${rc}" PARENT_SCOPE)
  set(${err_var} "${err}" PARENT_SCOPE)
endfunction()

# A PNG signature and an IHDR of 640 x 440 pixels.
function(check_png path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "no image ${path}")
  endif()
  file(READ "${path}" head LIMIT 24 HEX)
  if(NOT head MATCHES "^89504e470d0a1a0a0000000d49484452" OR NOT head MATCHES "00000280000001b8$")
    message(FATAL_ERROR "${path} is not a 640 x 440 PNG image: ${head}")
  endif()
endfunction()

file(WRITE "${WORK}/run.ini" "/north.dat\n/north.out\n/img/north.png\n0.5\n/south.dat\n/south.out\n/img/south.png\n0.5\n")
run_batch(run.ini rc err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "batch failed (${rc}): ${err}")
endif()
foreach(name north south)
  if(NOT EXISTS "${WORK}/${name}.out")
    message(FATAL_ERROR "no report for ${name}")
  endif()
  if(IMAGES)
    check_png("${WORK}/img/${name}.png")
  elseif(EXISTS "${WORK}/img/${name}.png")
    message(FATAL_ERROR "a build without the chart made an image")
  endif()
endforeach()
execute_process(COMMAND "${CLI}" batch --help OUTPUT_VARIABLE help)
if(IMAGES AND NOT help MATCHES "saved as a PNG image")
  message(FATAL_ERROR "--help does not tell about the images: ${help}")
elseif(NOT IMAGES AND NOT help MATCHES "no chart image is made")
  message(FATAL_ERROR "--help does not tell that no images are made: ${help}")
endif()

if(IMAGES)
  file(WRITE "${WORK}/bad.ini"
    "/north.dat\n/a.out\n/img/a.png\n0.5\n/south.dat\n/b.out\n/no folder/b.png\n0.5\n/north.dat\n/c.out\n/img/c.png\n0.5\n")
  run_batch(bad.ini rc err)
  if(rc EQUAL 0)
    message(FATAL_ERROR "an image in a missing folder did not stop the batch")
  endif()
  string(FIND "${err}" "no folder/b.png" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the error does not name the image file: ${err}")
  endif()
  check_png("${WORK}/img/a.png")
  if(EXISTS "${WORK}/c.out" OR EXISTS "${WORK}/img/c.png")
    message(FATAL_ERROR "the batch ran on after the failing site")
  endif()
endif()
