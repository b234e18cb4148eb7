# What lv2info reads from the bundle for one plug-in, against the ports the plug-in must have:
# ranges, defaults and properties from its listing, units from the description it writes out.
#   cmake -DLV2_DIR=<folder of bundles> -DURI=<plug-in> -DCHANNELS=<1|2> -DWORK_DIR=<scratch> -P CheckLv2Info.cmake

cmake_minimum_required(VERSION 3.25)

# expect(<what fails> <if() condition...>)
set(failures "")
function(expect message)
    if(NOT (${ARGN}))
        set(failures ${failures} "${message}" PARENT_SCOPE)
    endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
# Our bundles first, then wherever the system keeps its own (the vocabularies lv2info resolves
# classes in): $LV2_PATH when it is set, else lilv's built-in search path, which begins with
# ~/.lv2, so lv2info runs with a home whose .lv2 is our folder.
if("$ENV{LV2_PATH}" STREQUAL "")
    file(MAKE_DIRECTORY "${WORK_DIR}/home")
    file(CREATE_LINK "${LV2_DIR}" "${WORK_DIR}/home/.lv2" SYMBOLIC)
    set(ENV{HOME} "${WORK_DIR}/home")
else()
    set(ENV{LV2_PATH} "${LV2_DIR}:$ENV{LV2_PATH}")
endif()
execute_process(COMMAND lv2info "${URI}" OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
execute_process(COMMAND lv2info -p "${WORK_DIR}/plugin.ttl" "${URI}" OUTPUT_QUIET ERROR_QUIET)
message("${listing}")
if(NOT result EQUAL 0 OR NOT EXISTS "${WORK_DIR}/plugin.ttl")
    message(FATAL_ERROR "lv2info failed (${result}): ${errors}")
endif()
file(READ "${WORK_DIR}/plugin.ttl" description)

expect("not filed as a compressor" listing MATCHES "Class: +Compressor Plugin")
expect("no latency port" listing MATCHES "Has latency: +yes, reported by port 9")
expect("no X11 UI" listing MATCHES "UIs:\n[ \t]+[^\n]*:ui\n[ \t]+Class: +http://lv2plug.in/ns/extensions/ui#X11UI")

# The listing, one block per port.
string(REGEX REPLACE "\n\tPort ([0-9]+):" ";PORT \\1:" blocks "${listing}")
# The description, one block per port ("lv2:port [ ... ] , [ ... ]"); brackets would keep a
# CMake list from splitting.
string(REPLACE "] , [" "|" described "${description}")
string(REGEX REPLACE "[][;]" " " described "${described}")
string(REPLACE "|" ";" described "${described}")

# symbol | index | minimum | maximum | default | unit (our own, or the units vocabulary's) | properties
set(U "http://lv2plug.in/ns/extensions/units#")
set(ports
    "input|0|0.000000|60.000000|30.000000|<urn:zuvo:comp-drav:decibel>|"
    "output|1|-24.000000|24.000000|0.000000|<urn:zuvo:comp-drav:decibel>|"
    "attack|2|20.000000|800.000000|200.000000|<urn:zuvo:comp-drav:microsecond>|port-props#logarithmic"
    "release|3|50.000000|1100.000000|300.000000|<urn:zuvo:comp-drav:millisecond>|port-props#logarithmic"
    "ratio|4|0.000000|4.000000|0.000000||lv2core#integer,lv2core#enumeration"
    "mix|5|0.000000|100.000000|100.000000|<urn:zuvo:comp-drav:percent>|"
    "trim|6|0.000000|1.000000|1.000000||lv2core#toggled"
    "active|7|0.000000|1.000000|1.000000||lv2core#toggled"
    "enabled|8|0.000000|1.000000|1.000000||lv2core#toggled,lv2core#connectionOptional,Designation: http://lv2plug.in/ns/lv2core#enabled"
    "latency|9||||<${U}frame>|lv2core#reportsLatency,Designation: http://lv2plug.in/ns/lv2core#latency")

foreach(row IN LISTS ports)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 symbol)
    list(GET fields 1 index)
    list(GET fields 2 minimum)
    list(GET fields 3 maximum)
    list(GET fields 4 default)
    list(GET fields 5 unit)
    list(GET fields 6 properties)
    string(REPLACE "," ";" properties "${properties}")

    set(block "")
    foreach(candidate IN LISTS blocks)
        if(candidate MATCHES "^PORT ${index}:")
            set(block "${candidate}")
        endif()
    endforeach()
    expect("port ${index} is not ${symbol}" block MATCHES "Symbol: +${symbol}\n")
    if(minimum)
        expect("${symbol}: minimum is not ${minimum}" block MATCHES "Minimum: +${minimum}\n")
        expect("${symbol}: maximum is not ${maximum}" block MATCHES "Maximum: +${maximum}\n")
        expect("${symbol}: default is not ${default}" block MATCHES "Default: +${default}\n")
    endif()
    foreach(property IN LISTS properties)
        string(FIND "${block}" "${property}" at)
        expect("${symbol}: no ${property}" NOT at EQUAL -1)
    endforeach()

    set(unitFound "")
    foreach(candidate IN LISTS described)
        if(candidate MATCHES "lv2:symbol \"${symbol}\"" AND candidate MATCHES "units#unit> ([^ ;\n]+)")
            set(unitFound "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    expect("${symbol}: unit is '${unitFound}', expected '${unit}'" unitFound STREQUAL unit)
endforeach()

# The ratio's choices, labelled as on the faceplate.
foreach(block IN LISTS blocks)
    if(block MATCHES "Symbol: +ratio\n")
        foreach(choice "0 = \"4\"" "1 = \"8\"" "2 = \"12\"" "3 = \"20\"" "4 = \"ALL\"")
            string(FIND "${block}" "${choice}" at)
            expect("ratio: no scale point ${choice}" NOT at EQUAL -1)
        endforeach()
    endif()
endforeach()

# Audio ports after the controls: in, then out, per channel.
if(CHANNELS EQUAL 1)
    set(audio "10:in" "11:out")
else()
    set(audio "10:in_l" "11:in_r" "12:out_l" "13:out_r")
endif()
foreach(port IN LISTS audio)
    string(REPLACE ":" ";" port "${port}")
    list(GET port 0 index)
    list(GET port 1 symbol)
    set(found FALSE)
    foreach(block IN LISTS blocks)
        if(block MATCHES "^PORT ${index}:.*AudioPort.*Symbol: +${symbol}\n")
            set(found TRUE)
        endif()
    endforeach()
    expect("no audio port ${symbol} at ${index}" found)
endforeach()

if(failures)
    string(REPLACE ";" "\n  " failures "${failures}")
    message(FATAL_ERROR "lv2info:\n  ${failures}")
endif()
