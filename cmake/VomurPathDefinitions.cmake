# vomur_path_definitions(TARGET NAME path [NAME path]...): each NAME a macro of the target's
# sources that is a `const char*` to the path as the file system names it. A plain literal
# would be stored in CP932, as all the tree's text is (-fexec-charset=CP932), and a path
# holding Japanese or other non-ASCII letters would then name nothing; a u8"" literal keeps
# the path's own UTF-8 bytes. The path may hold generator expressions ($<TARGET_FILE:...>).
function(vomur_path_definitions target)
  set(pairs ${ARGN})
  list(LENGTH pairs count)
  math(EXPR odd "${count} % 2")
  if(count EQUAL 0 OR odd)
    message(FATAL_ERROR "vomur_path_definitions(${target}): expected NAME path pairs, got: ${ARGN}")
  endif()
  while(pairs)
    list(POP_FRONT pairs name path)
    string(REPLACE "\\" "\\\\" path "${path}")
    string(REPLACE "\"" "\\\"" path "${path}")
    target_compile_definitions(${target} PRIVATE "${name}=reinterpret_cast<const char*>(u8\"${path}\")")
  endwhile()
endfunction()
