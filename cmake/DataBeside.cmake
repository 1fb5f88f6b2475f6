# Where the build lays out the assets (data/CMakeLists.txt): beside the program's executable.
set(MV_DATA_FOLDER ${CMAKE_BINARY_DIR}/src/data CACHE INTERNAL "Laid-out asset folder")
set(MV_DATA_ARCHIVE ${CMAKE_BINARY_DIR}/src/data.dat CACHE INTERNAL "Packed asset archive")

# Programs find their assets beside their own executable; another executable that reads them
# (a tool) gets links to the laid-out folder and archive in its own folder.
function(mv_data_beside target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${MV_DATA_FOLDER} $<TARGET_FILE_DIR:${target}>/data
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${MV_DATA_ARCHIVE} $<TARGET_FILE_DIR:${target}>/data.dat
    VERBATIM)
  add_dependencies(${target} mv_data)
endfunction()
