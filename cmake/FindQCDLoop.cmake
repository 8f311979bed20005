# Finds the QCDLoop 2.x library (one-loop scalar integrals) and defines the
# imported target QCDLoop::QCDLoop.
#
# Looked for, in this order: RUXA_QCDLOOP_PREFIX (an installation prefix with
# include/qcdloop/qcdloop.h and lib/libqcdloop.so), the checkout's
# .cache/qcdloop/prefix (where scripts/setup.sh builds the vendored 2.1.0),
# then the system folders.
#
# QCDLoop's headers include GCC's <quadmath.h>. GCC finds it by itself; for
# clang the folder of GCC's own headers that holds it is added after the
# system folders (QCDLoop_QUADMATH_INCLUDE_DIR), only to the sources that
# include QCDLoop.
#
# The static archive lib/libqcdloop.a that scripts/build-qcdloop.sh adds is
# preferred: it leaves out the library's C/Fortran wrapper, whose global
# objects make a loaded libqcdloop.so print QCDLoop's banner on standard
# output before main() (where ruxa-xs writes its tables and JSON). A shared
# library alone is used with a warning saying so.
#
# Results: QCDLoop_FOUND, QCDLoop_INCLUDE_DIR, QCDLoop_LIBRARY, QCDLoop_VERSION.
# A changed prefix is searched afresh rather than answered from the cache.
if(NOT "${RUXA_QCDLOOP_PREFIX}" STREQUAL "${_RUXA_QCDLOOP_PREFIX_SEARCHED}")
  unset(QCDLoop_INCLUDE_DIR CACHE)
  unset(QCDLoop_LIBRARY CACHE)
  unset(QCDLoop_QUADMATH_LIBRARY CACHE)
endif()
set(_RUXA_QCDLOOP_PREFIX_SEARCHED "${RUXA_QCDLOOP_PREFIX}" CACHE INTERNAL "")

set(_ql_hints)
if(RUXA_QCDLOOP_PREFIX)
  list(APPEND _ql_hints "${RUXA_QCDLOOP_PREFIX}")
endif()
list(APPEND _ql_hints "${CMAKE_SOURCE_DIR}/.cache/qcdloop/prefix")

if(RUXA_QCDLOOP_PREFIX)
  # An explicit prefix is the only place looked at.
  find_path(QCDLoop_INCLUDE_DIR qcdloop/qcdloop.h PATHS "${RUXA_QCDLOOP_PREFIX}/include" NO_DEFAULT_PATH)
  find_library(QCDLoop_LIBRARY NAMES libqcdloop.a qcdloop PATHS "${RUXA_QCDLOOP_PREFIX}"
               PATH_SUFFIXES lib lib64 NO_DEFAULT_PATH)
else()
  find_path(QCDLoop_INCLUDE_DIR qcdloop/qcdloop.h HINTS ${_ql_hints} PATH_SUFFIXES include)
  find_library(QCDLoop_LIBRARY NAMES libqcdloop.a qcdloop HINTS ${_ql_hints} PATH_SUFFIXES lib lib64)
endif()

# A shared library found by an earlier configure gives way to the archive built beside it since.
if(QCDLoop_LIBRARY AND NOT QCDLoop_LIBRARY MATCHES "\\.a$")
  get_filename_component(_ql_libdir "${QCDLoop_LIBRARY}" DIRECTORY)
  if(EXISTS "${_ql_libdir}/libqcdloop.a")
    set(QCDLoop_LIBRARY "${_ql_libdir}/libqcdloop.a" CACHE FILEPATH "QCDLoop library" FORCE)
  endif()
endif()

if(QCDLoop_INCLUDE_DIR AND EXISTS "${QCDLoop_INCLUDE_DIR}/qcdloop/config.h")
  file(STRINGS "${QCDLoop_INCLUDE_DIR}/qcdloop/config.h" _ql_version_line REGEX "#define VERSION")
  string(REGEX REPLACE ".*\"([^\"]*)\".*" "\\1" QCDLoop_VERSION "${_ql_version_line}")
endif()

set(QCDLoop_QUADMATH_INCLUDE_DIR "")
if(QCDLoop_INCLUDE_DIR AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  find_program(_ql_gcc NAMES gcc gcc-12 gcc-13 gcc-14)
  if(_ql_gcc)
    execute_process(COMMAND "${_ql_gcc}" -print-file-name=include OUTPUT_VARIABLE _ql_gcc_include
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(EXISTS "${_ql_gcc_include}/quadmath.h")
      set(QCDLoop_QUADMATH_INCLUDE_DIR "${_ql_gcc_include}")
    endif()
  endif()
endif()

# The archive needs GCC's libquadmath (the shared library records it itself).
set(QCDLoop_STATIC OFF)
if(QCDLoop_LIBRARY MATCHES "\\.a$")
  set(QCDLoop_STATIC ON)
  find_program(_ql_gcc NAMES gcc gcc-12 gcc-13 gcc-14)
  set(_ql_qm_dir "")
  if(_ql_gcc)
    execute_process(COMMAND "${_ql_gcc}" -print-file-name=libquadmath.so OUTPUT_VARIABLE _ql_qm
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    get_filename_component(_ql_qm_dir "${_ql_qm}" DIRECTORY)
  endif()
  find_library(QCDLoop_QUADMATH_LIBRARY NAMES quadmath libquadmath.so.0 HINTS ${_ql_qm_dir})
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QCDLoop REQUIRED_VARS QCDLoop_LIBRARY QCDLoop_INCLUDE_DIR
                                  VERSION_VAR QCDLoop_VERSION)

if(QCDLoop_FOUND AND NOT TARGET QCDLoop::QCDLoop)
  if(QCDLoop_STATIC)
    add_library(QCDLoop::QCDLoop STATIC IMPORTED)
    if(QCDLoop_QUADMATH_LIBRARY)
      target_link_libraries(QCDLoop::QCDLoop INTERFACE "${QCDLoop_QUADMATH_LIBRARY}")
    else()
      target_link_libraries(QCDLoop::QCDLoop INTERFACE quadmath)
    endif()
  else()
    add_library(QCDLoop::QCDLoop SHARED IMPORTED)
    message(WARNING "QCDLoop: only the shared library ${QCDLoop_LIBRARY} was found; programs linking it print "
                    "QCDLoop's banner on standard output when they start. The archive that scripts/build-qcdloop.sh "
                    "makes (lib/libqcdloop.a, without the library's wrapper) avoids that.")
  endif()
  set_target_properties(QCDLoop::QCDLoop PROPERTIES IMPORTED_LOCATION "${QCDLoop_LIBRARY}")
  # The headers are used by one source of the project (kernel/ggzh/loop_integrals.cpp),
  # which gets them as system headers: their own warnings are not the project's.
  target_include_directories(QCDLoop::QCDLoop SYSTEM INTERFACE "${QCDLoop_INCLUDE_DIR}")
  if(QCDLoop_QUADMATH_INCLUDE_DIR)
    target_compile_options(QCDLoop::QCDLoop INTERFACE "SHELL:-idirafter ${QCDLoop_QUADMATH_INCLUDE_DIR}")
  endif()
endif()
mark_as_advanced(QCDLoop_INCLUDE_DIR QCDLoop_LIBRARY QCDLoop_QUADMATH_LIBRARY)
