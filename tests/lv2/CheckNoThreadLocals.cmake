# The plug-in binary must hold no thread-local storage. Hosts unload it (lilv when its world is
# freed, a DAW when the last instance goes), and each thread that touched a module's TLS keeps a
# pointer to the block; LeakSanitizer walks those at exit and crashes on the one left dangling.
#   cmake -DBINARY=<the LV2 plug-in's .so> -P CheckNoThreadLocals.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND readelf -lW "${BINARY}" OUTPUT_VARIABLE segments RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "readelf failed on ${BINARY}")
endif()

if(segments MATCHES "\n +TLS ")
    execute_process(COMMAND readelf -sW -C "${BINARY}" OUTPUT_VARIABLE symbols)
    string(REGEX MATCHALL "[^\n]* TLS [^\n]*" variables "${symbols}")
    list(JOIN variables "\n" variables)
    message(FATAL_ERROR "${BINARY} has a TLS segment; its thread-local variables:\n${variables}")
endif()
