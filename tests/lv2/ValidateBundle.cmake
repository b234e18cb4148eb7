# Every Turtle file of the bundle through lv2_validate. The validator's script splits its
# arguments at spaces, and the bundle's folder has them, so the files are checked from a copy;
# a file it skips fails the test rather than passing unread.
#   cmake -DBUNDLE=<bundle folder> -DWORK_DIR=<scratch folder without spaces> -P ValidateBundle.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(GLOB turtle "${BUNDLE}/*.ttl")
if(NOT turtle)
    message(FATAL_ERROR "no Turtle files in ${BUNDLE}")
endif()
file(COPY ${turtle} DESTINATION "${WORK_DIR}")
file(GLOB copies "${WORK_DIR}/*.ttl")

execute_process(COMMAND lv2_validate ${copies} OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
message("${output}")

# It names the system files it cannot find; any other file it skips is one of ours.
string(REGEX REPLACE "Skipping file /usr/lib/lv2/[^\n]*" "" ours "${output}")
if(ours MATCHES "Skipping file")
    message(FATAL_ERROR "lv2_validate skipped a file of the bundle")
endif()
if(NOT result EQUAL 0 OR output MATCHES "(^|\n)(error|warning):" OR NOT output MATCHES "Found 0 errors")
    message(FATAL_ERROR "lv2_validate does not accept the bundle")
endif()
