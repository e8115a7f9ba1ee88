# C++ initialiser text ("0x12,0x34,...", 16 bytes a line) for the bytes of a file.
function(thornvale_file_byte_list path out_var)
  file(READ "${path}" hex HEX)
  string(REPEAT "[0-9a-f]" 32 line_of_hex)
  string(REGEX REPLACE "(${line_of_hex})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(${out_var} "${bytes}" PARENT_SCOPE)
endfunction()
