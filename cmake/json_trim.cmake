# nlohmann-json's string literals ("..."_json, "..."_json_pointer) are inline
# functions whose bodies instantiate the whole parser of the std::map flavour
# of json. GCC instantiates what an inline function's body calls whether or
# not the function is used, so every translation unit that includes the
# header paid about a second for them, precompiled header or not. The
# project uses neither literal: the build includes a copy of json.hpp without
# them, searched before the installed one. Should the installed header not
# have the expected layout, it is used as it is.
function(qv_trim_json_header)
  get_target_property(dirs nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
  find_file(QV_JSON_HPP nlohmann/json.hpp PATHS ${dirs} NO_DEFAULT_PATH)
  if(NOT QV_JSON_HPP)
    find_file(QV_JSON_HPP nlohmann/json.hpp)
  endif()
  if(NOT QV_JSON_HPP)
    return()
  endif()
  file(READ "${QV_JSON_HPP}" text)
  set(begin_mark "inline namespace literals")
  set(end_mark "}  // namespace literals")
  set(udl_mark "#if JSON_USE_GLOBAL_UDLS")
  string(FIND "${text}" "${begin_mark}" begin)
  string(FIND "${text}" "${end_mark}" end)
  string(FIND "${text}" "${udl_mark}" udl)
  if(begin EQUAL -1 OR end LESS begin OR udl LESS end)
    message(STATUS "json.hpp: unexpected layout, its literals stay")
    return()
  endif()
  string(LENGTH "${end_mark}" end_len)
  math(EXPR after "${end} + ${end_len}")
  string(SUBSTRING "${text}" 0 ${begin} head)
  math(EXPR middle_len "${udl} - ${after}")
  string(SUBSTRING "${text}" ${after} ${middle_len} middle)
  string(SUBSTRING "${text}" ${udl} -1 tail)
  # The global using-declarations name the removed literals.
  string(REPLACE "${udl_mark}" "#if 0" tail "${tail}")
  set(out_dir "${CMAKE_BINARY_DIR}/deps/json")
  set(out "${out_dir}/nlohmann/json.hpp")
  set(content "// Generated at configure time from ${QV_JSON_HPP}, without its string literals.\n${head}${middle}${tail}")
  # Rewritten only when it changes, so a reconfigure rebuilds nothing.
  if(EXISTS "${out}")
    file(READ "${out}" old)
  endif()
  if(NOT "${old}" STREQUAL "${content}")
    file(WRITE "${out}" "${content}")
  endif()
  if(NOT dirs)
    set(dirs "")
  endif()
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${out_dir};${dirs}")
endfunction()
qv_trim_json_header()
