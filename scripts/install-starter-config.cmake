# Run after each build of the program: puts the starter config.ini into the program directory
# only when it has none, so a rebuild never overwrites the user's settings.
# cmake -DSTARTER=<starter-config.ini> -DPROGRAM_DIR=<dir> -P install-starter-config.cmake
if(NOT EXISTS "${PROGRAM_DIR}/config.ini")
  file(COPY_FILE "${STARTER}" "${PROGRAM_DIR}/config.ini")
endif()
