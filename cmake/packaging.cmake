# Install helpers: programs, manual pages and compressed documents.

# Debian wants the changelog and the manual pages compressed, with no name or time
# stamp in the gzip header, so the package is the same from one build to the next.
find_program(QUARVEL_GZIP gzip REQUIRED)

# Compresses SOURCE into the build tree as NAME.gz and installs it into DESTINATION.
function(quarvel_install_gzipped source name destination)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set(output ${CMAKE_BINARY_DIR}/gzipped/${name})
    add_custom_command(OUTPUT ${output}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${output}
        COMMAND ${QUARVEL_GZIP} -9nf ${output}
        DEPENDS ${source}
        COMMENT "Compressing ${name}"
        VERBATIM)
    add_custom_target(gzip_${name} ALL DEPENDS ${output}.gz)
    install(FILES ${output}.gz DESTINATION ${destination})
endfunction()

# Installs a manual page (e.g. quarvel.1, into man1), compressed. Relative paths are
# taken from the calling CMakeLists.txt's folder, so a program's page can live beside it.
# The page names the files this install puts in place by where it puts them: its
# @QUARVEL_DATA_PATH@ (the folder of the sample) is filled in when installing, from the
# prefix the install has then, so `cmake --install --prefix` gets its own paths and the
# package its /usr ones, whatever the build was configured with.
function(quarvel_add_man_page page)
    cmake_path(ABSOLUTE_PATH page BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(name ${page} NAME)
    string(REGEX MATCH "[0-9]$" section ${name})
    install(CODE "
        set(QUARVEL_MAN_PAGE [[${page}]])
        set(QUARVEL_MAN_OUTPUT [[${CMAKE_BINARY_DIR}/man/${name}]])
        set(QUARVEL_MAN_DESTINATION [[${CMAKE_INSTALL_MANDIR}/man${section}]])
        set(QUARVEL_MAN_DATA_DIR [[${QUARVEL_DATA_DIR}]])
        set(QUARVEL_MAN_GZIP [[${QUARVEL_GZIP}]])
        include([[${CMAKE_CURRENT_FUNCTION_LIST_DIR}/manpage.cmake]])")
endfunction()

# Installs a program into bin/. A stripped install (cpack, cmake --install --strip) also
# drops the compiler's .comment section, which strip keeps, as Debian's own packages do.
function(quarvel_install_program target)
    install(TARGETS ${target}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(CMAKE_OBJCOPY)
        set(program "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>")
        install(CODE "if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"${program}\")
        endif()")
    endif()
endfunction()
