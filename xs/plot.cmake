# The Python interpreter that draws the pictures of `ruxa-xs --plot` (xs/plot.py
# with matplotlib, Debian python3-matplotlib): the first of the Python 3 found
# by CMake and the system's /usr/bin/python3 that can import matplotlib, else
# the first one (a run with --plot then reports matplotlib missing).
# RUXA_PLOT_PYTHON overrides the choice; the environment variable
# RUXA_PLOT_PYTHON overrides it when the program runs.
find_package(Python3 COMPONENTS Interpreter)
if(NOT RUXA_PLOT_PYTHON)
  set(_candidates "")
  if(Python3_EXECUTABLE)
    list(APPEND _candidates "${Python3_EXECUTABLE}")
  endif()
  if(EXISTS /usr/bin/python3)
    list(APPEND _candidates /usr/bin/python3)
  endif()
  list(GET _candidates 0 _chosen)
  set(_found FALSE)
  foreach(_py IN LISTS _candidates)
    execute_process(COMMAND "${_py}" -c "import matplotlib" RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
    if(_rc EQUAL 0)
      set(_chosen "${_py}")
      set(_found TRUE)
      break()
    endif()
  endforeach()
  if(_found)
    set(RUXA_PLOT_PYTHON "${_chosen}" CACHE FILEPATH "Python 3 with matplotlib for ruxa-xs --plot")
  else()
    # not cached: a later configure looks again once matplotlib is installed
    set(RUXA_PLOT_PYTHON "${_chosen}")
    set(RUXA_PLOT_PYTHON "${_chosen}" PARENT_SCOPE)
    message(WARNING "no Python 3 with matplotlib (Debian python3-matplotlib): ruxa-xs --plot will report it missing")
  endif()
endif()
message(STATUS "ruxa-xs --plot: ${RUXA_PLOT_PYTHON} with matplotlib")
