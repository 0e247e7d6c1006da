# Writes the running version and build into a header: the project version and the commit count of HEAD
# (0 outside a git checkout). The file is rewritten only when its text changes, so a build that moves no
# commit recompiles nothing.
#   cmake -DOUT=FILE -DVERSION=V -DSOURCE=DIR -P BuildInfo.cmake
set(build 0)
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE} rev-list --count HEAD OUTPUT_VARIABLE count
                  RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0 AND count MATCHES "^[0-9]+$")
    set(build ${count})
  endif()
endif()
set(text "#pragma once\n#define FRETVANE_VERSION \"${VERSION}\"\n#define FRETVANE_BUILD \"${build}\"\n")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
