# Run at every build (cmake -P): writes OUTPUT with the build's version, `git describe` of the
# source tree, or FALLBACK when there is no git or no repository. The file is rewritten only when
# the text changes, so an unchanged tree rebuilds nothing.
set(version "${FALLBACK}")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --always --dirty
                  WORKING_DIRECTORY ${SOURCE_DIR}
                  OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND described)
    set(version "${FALLBACK}+git.${described}")
  endif()
endif()
set(text "// Written by cmake/WriteBuildVersion.cmake at build time.\n#define KESTRELON_BUILD_VERSION \"${version}\"\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE ${OUTPUT} "${text}")
endif()
