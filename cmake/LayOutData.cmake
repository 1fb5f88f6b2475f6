# cmake -DSOURCE=<data folder> -DDESTINATION=<folder> -DFONTS=<a.ttf,b.ttf,...> -P LayOutData.cmake
# Replaces DESTINATION with a fresh copy of the assets in SOURCE (its CMakeLists.txt left out)
# and adds the fonts under gui/font/ by their file names, so a removed asset never lingers in
# the build.
file(REMOVE_RECURSE ${DESTINATION})
file(MAKE_DIRECTORY ${DESTINATION})
file(GLOB_RECURSE assets LIST_DIRECTORIES false RELATIVE ${SOURCE} ${SOURCE}/*)
list(REMOVE_ITEM assets CMakeLists.txt)
foreach(asset IN LISTS assets)
  get_filename_component(folder ${DESTINATION}/${asset} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${SOURCE}/${asset} ${DESTINATION}/${asset})
endforeach()
file(MAKE_DIRECTORY ${DESTINATION}/gui/font)
string(REPLACE "," ";" fonts "${FONTS}")
foreach(font IN LISTS fonts)
  get_filename_component(name ${font} NAME)
  file(COPY_FILE ${font} ${DESTINATION}/gui/font/${name})
endforeach()
