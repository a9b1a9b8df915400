# Copies the interface fonts from the dependency cache beside the program, when they are there.
if(EXISTS "${SRC}/OpenSans-SemiBold.ttf")
  file(MAKE_DIRECTORY "${DST}")
  file(COPY "${SRC}/" DESTINATION "${DST}" PATTERN ".stamp-*" EXCLUDE)
else()
  message(WARNING "Interface fonts not found in ${SRC}; run scripts/setup-deps")
endif()
