# The AVX2 builds of the kernels may define nothing a baseline object could also define: a
# shared inline function or template, compiled with AVX2 there, could be picked by the
# linker for everyone and fault on processors without it. Only their entry points may have
# external linkage, and nothing may be weak.
#   cmake -DOBJECTS=<objects of zuvo_dsp> -DNM=<nm> -P CheckKernelSymbols.cmake
set(expected_entry_points process gainCell upsample downsample)

set(avx2_objects "")
foreach(object IN LISTS OBJECTS)
    if(object MATCHES "Avx2")
        list(APPEND avx2_objects "${object}")
    endif()
endforeach()
if(NOT avx2_objects)
    message(STATUS "no AVX2 kernel in this build: nothing to check")
    return()
endif()

list(JOIN expected_entry_points "|" entry_pattern)
set(found "")
foreach(avx2_object IN LISTS avx2_objects)
    execute_process(COMMAND "${NM}" -C --defined-only --extern-only "${avx2_object}"
                    OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "nm failed on ${avx2_object}")
    endif()

    string(REPLACE "\n" ";" lines "${symbols}")
    foreach(line IN LISTS lines)
        if(line STREQUAL "")
            continue()
        endif()
        if(line MATCHES "^[0-9a-f]+ T zuvocomp::kernel::avx2::(${entry_pattern})\\(")
            list(APPEND found "${CMAKE_MATCH_1}")
        elseif(line MATCHES " V DW\\.ref\\.__gxx_personality_v0$")
            # The unwinder's pointer to the C++ personality routine: data, the same in every object.
        else()
            message(SEND_ERROR "shared symbol in an AVX2 kernel object: ${line}")
        endif()
    endforeach()
endforeach()

list(SORT found)
set(wanted ${expected_entry_points})
list(SORT wanted)
if(NOT found STREQUAL wanted)
    message(FATAL_ERROR "expected the entry points ${wanted}, found ${found}")
endif()
