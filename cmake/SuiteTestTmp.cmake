# cmake -DFOLDER=<folder> -DMAKE=ON|OFF -P SuiteTestTmp.cmake: removes the tests' temporary
# folder with all it holds and, with MAKE=ON, makes it again, empty, with the runtime folder
# that Qt wants (owned by the user and open to no one else).
if(NOT FOLDER)
  message(FATAL_ERROR "SuiteTestTmp.cmake: no FOLDER given")
endif()
if(EXISTS ${FOLDER})
  # A test may have left a folder it made unreadable or unwritable to check a refusal.
  file(CHMOD_RECURSE ${FOLDER} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  file(REMOVE_RECURSE ${FOLDER})
endif()
if(MAKE)
  file(MAKE_DIRECTORY ${FOLDER}/runtime)
  file(CHMOD ${FOLDER}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endif()
