# Writes one manual page when installing (quarvel_add_man_page installs the call): the
# page as it was written, with @QUARVEL_DATA_PATH@ as the folder where this install puts
# the program's data, compressed, into the manual's folder under the install's prefix.
#   QUARVEL_MAN_PAGE         the page as it was written
#   QUARVEL_MAN_OUTPUT       the page filled in, in the build tree
#   QUARVEL_MAN_DESTINATION  the manual's folder, as CMAKE_INSTALL_MANDIR has it
#   QUARVEL_MAN_DATA_DIR     the data folder, as QUARVEL_DATA_DIR has it
#   QUARVEL_MAN_GZIP         the gzip program

# A prefix given relative (`--prefix stage`) is taken from where the install runs, as the
# install itself takes it; the page names the files by their whole path.
get_filename_component(QUARVEL_MAN_PREFIX "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
cmake_path(ABSOLUTE_PATH QUARVEL_MAN_DATA_DIR BASE_DIRECTORY "${QUARVEL_MAN_PREFIX}" NORMALIZE
    OUTPUT_VARIABLE QUARVEL_DATA_PATH)
# As roff reads a path: a backslash is \e, and a minus is \-, never a hyphen.
string(REPLACE "\\" "\\e" QUARVEL_DATA_PATH "${QUARVEL_DATA_PATH}")
string(REPLACE "-" "\\-" QUARVEL_DATA_PATH "${QUARVEL_DATA_PATH}")
configure_file("${QUARVEL_MAN_PAGE}" "${QUARVEL_MAN_OUTPUT}" @ONLY)
# No name or time stamp in the gzip header, so the package is the same from one build to the next.
execute_process(COMMAND "${QUARVEL_MAN_GZIP}" -9nf "${QUARVEL_MAN_OUTPUT}" RESULT_VARIABLE QUARVEL_MAN_GZIP_STATUS)
if(NOT QUARVEL_MAN_GZIP_STATUS EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${QUARVEL_MAN_OUTPUT}: ${QUARVEL_MAN_GZIP_STATUS}")
endif()
cmake_path(ABSOLUTE_PATH QUARVEL_MAN_DESTINATION BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}")
file(INSTALL "${QUARVEL_MAN_OUTPUT}.gz" DESTINATION "${QUARVEL_MAN_DESTINATION}")
