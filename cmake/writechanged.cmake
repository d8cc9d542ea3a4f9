# nordlys_writechanged(PATH TEXT): writes TEXT into PATH only when it differs from what PATH holds,
# so that what depends on the file is not rebuilt for nothing.
function(nordlys_writechanged path text)
  set(old "")
  if(EXISTS ${path})
    file(READ ${path} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${path} "${text}")
  endif()
endfunction()
