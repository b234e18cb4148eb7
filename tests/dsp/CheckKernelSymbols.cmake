# The AVX2 build of the kernels may define nothing a baseline object could also define: a
# shared inline function or template, compiled with AVX2 there, could be picked by the
# linker for everyone and fault on processors without it. Only its two entry points may
# have external linkage, and nothing may be weak.
#   cmake -DOBJECTS=<objects of zuvo_dsp> -DNM=<nm> -P CheckKernelSymbols.cmake
foreach(object IN LISTS OBJECTS)
    if(object MATCHES "KernelAvx2")
        set(avx2_object "${object}")
    endif()
endforeach()
if(NOT avx2_object)
    message(STATUS "no AVX2 kernel in this build: nothing to check")
    return()
endif()

execute_process(COMMAND "${NM}" -C --defined-only --extern-only "${avx2_object}"
                OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "nm failed on ${avx2_object}")
endif()

string(REPLACE "\n" ";" lines "${symbols}")
set(entry_points 0)
foreach(line IN LISTS lines)
    if(line STREQUAL "")
        continue()
    endif()
    if(line MATCHES "^[0-9a-f]+ T zuvocomp::kernel::avx2::(process|gainCell)\\(")
        math(EXPR entry_points "${entry_points} + 1")
    elseif(line MATCHES " V DW\\.ref\\.__gxx_personality_v0$")
        # The unwinder's pointer to the C++ personality routine: data, the same in every object.
    else()
        message(SEND_ERROR "shared symbol in the AVX2 kernel object: ${line}")
    endif()
endforeach()
if(NOT entry_points EQUAL 2)
    message(FATAL_ERROR "expected the two entry points, found ${entry_points}")
endif()
