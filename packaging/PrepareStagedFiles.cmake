# Runs in cpack between staging the install and building the package: what dh_strip and
# dh_fixperms would do in a Debian source package. The plug-ins and programs are installed
# from the build as they are, so they are stripped here; the plug-in modules are loaded, not
# run, so they lose the executable bit.
find_program(STRIP_PROGRAM strip REQUIRED)

file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46") # ELF
        continue()
    endif()

    execute_process(
        COMMAND "${STRIP_PROGRAM}" --strip-unneeded --remove-section=.comment --remove-section=.note "${file}"
        RESULT_VARIABLE stripped)
    if(NOT stripped EQUAL 0)
        message(FATAL_ERROR "cannot strip ${file}")
    endif()

    if(file MATCHES "\\.so$")
        file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
endforeach()
