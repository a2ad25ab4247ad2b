# Lays the code a start runs side by side at the front of a shared library.
#
#   qv_order_start_code(app ${CMAKE_CURRENT_SOURCE_DIR}/start_order.txt)
#
# The code a start runs is otherwise spread over the whole library in the
# order of the objects, and the kernel maps 64 kB or more around every page
# of it that a start faults in: nearly all of its 17 MB of code ended up
# resident in a window at rest (about 4 MB with the list). Compiled with one section per function,
# the functions named in the list (one mangled name a line, `#` comments;
# bench/startup/start_order.sh writes it) go into an output section of their
# own placed before .text, with every static initialiser, by a linker script
# fragment (GNU ld has no ordering file; `INSERT BEFORE` keeps its default
# script). Only for the optimised builds with GNU ld: the Debug and
# sanitized builds keep their flags and their link.
# Off for a build that the list is made from again: a profiler names no
# function inside the ordered section (bench/startup/start_order.sh).
option(QV_START_ORDER "Lay the code a start runs together in optimised builds" ON)

function(qv_order_start_code target list)
  if(NOT QV_START_ORDER OR NOT CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release|MinSizeRel)$"
     OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" OR NOT EXISTS ${list})
    return()
  endif()

  # One section per function in the target and in every static library of
  # this project that it links, whatever the depth.
  set(seen "")
  set(todo ${target})
  list(LENGTH todo left)
  while(left GREATER 0)
    list(POP_FRONT todo t)
    list(LENGTH todo left)
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(real ${t} ALIASED_TARGET)
    if(real)
      set(t ${real})
    endif()
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(type ${t} TYPE)
    get_target_property(imported ${t} IMPORTED)
    if(imported OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|INTERFACE_LIBRARY)$")
      continue()
    endif()
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      target_compile_options(${t} PRIVATE -ffunction-sections)
      get_target_property(deps ${t} LINK_LIBRARIES)
      if(deps)
        list(APPEND todo ${deps})
      endif()
    endif()
    get_target_property(deps ${t} INTERFACE_LINK_LIBRARIES)
    if(deps)
      foreach(d IN LISTS deps)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" d "${d}")
        list(APPEND todo ${d})
      endforeach()
    endif()
    list(LENGTH todo left)
  endwhile()

  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  file(STRINGS ${list} names REGEX "^[^#]")
  set(body "")
  foreach(name IN LISTS names)
    string(STRIP "${name}" name)
    # A cold part (`f.cold`) lies in f's .text.unlikely section, which the
    # default script already keeps apart from the warm code.
    if(name MATCHES "^[A-Za-z0-9_.$]+$" AND NOT name MATCHES "\\.cold(\\.[0-9]+)?$")
      string(APPEND body "    *(.text.${name})\n")
      # The complete-object constructor and destructor (C1, D1) are aliases
      # of the base-object ones (C2, D2), whose names the sections carry,
      # and a this-adjusting thunk lies in the section of its function.
      string(REGEX REPLACE "([CD])1([EI])" "\\12\\2" base "${name}")
      string(REGEX REPLACE "^_ZTh[n]?[0-9]+_(.+)$" "_Z\\1" base "${base}")
      string(REGEX REPLACE "^_ZTv[n]?[0-9]+_n[0-9]+_(.+)$" "_Z\\1" base "${base}")
      if(NOT base STREQUAL name)
        string(APPEND body "    *(.text.${base})\n")
      endif()
    endif()
  endforeach()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_start_order.ld)
  # Written only when it changes, so a configure does not relink.
  file(GENERATE OUTPUT ${script} CONTENT
"SECTIONS
{
  .text.start :
  {
    *(.text.startup .text.startup.*)
${body}  }
}
INSERT BEFORE .text;
")
  target_link_options(${target} PRIVATE "LINKER:-T,${script}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()
