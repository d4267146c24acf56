# Writes a C++ source that holds a file's bytes as a constant array and its length, for the
# build to compile into the program. Run as a script:
#   cmake -DINPUT=<file> -DOUTPUT=<source.cpp> -DNAME=<array name> -DHEADER=<header> -P embed_bytes.cmake
# The header declares NAME and NAME_SIZE; the generated source includes it, so the compiler
# checks the declarations against the definitions.
foreach(var INPUT OUTPUT NAME HEADER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_bytes: ${var} is not set")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
if(digits EQUAL 0)
  message(FATAL_ERROR "embed_bytes: ${INPUT} is empty")
endif()
# Sixteen bytes (32 hex digits) a line, then each pair of digits as one byte.
string(REGEX REPLACE "(................................)" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(source_name "${INPUT}" NAME)

file(WRITE "${OUTPUT}.tmp"
  "// Made by the build from ${source_name}; edit that file, not this one.\n"
  "#include \"${HEADER}\"\n\n"
  "extern const unsigned char ${NAME}[] = {\n${bytes}\n};\n\n"
  "extern const std::size_t ${NAME}_SIZE = sizeof ${NAME};\n")
# Only a changed result touches the output, so an unchanged picture rebuilds nothing.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
