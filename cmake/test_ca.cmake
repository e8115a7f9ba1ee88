# A certificate authority and a loopback server certificate for the fake HTTPS services of the
# tests, made once per build tree. Clients trust the CA through SSL_CERT_FILE, never the system.
function(thornvale_test_ca out_dir)
  find_program(OPENSSL_COMMAND openssl REQUIRED)
  set(dir "${CMAKE_BINARY_DIR}/test-ca")
  file(MAKE_DIRECTORY "${dir}")
  if(NOT EXISTS "${dir}/server.pem")
    execute_process(
      COMMAND ${OPENSSL_COMMAND} req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes
              -keyout ca.key -out ca.pem -days 3650 -subj "/CN=Thornvale test CA"
              -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
      WORKING_DIRECTORY "${dir}" RESULT_VARIABLE ca_status OUTPUT_QUIET ERROR_QUIET)
    execute_process(
      COMMAND ${OPENSSL_COMMAND} req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes
              -keyout server.key -out server.pem.new -days 3650 -subj "/CN=127.0.0.1"
              -CA ca.pem -CAkey ca.key -addext "subjectAltName=IP:127.0.0.1,DNS:localhost"
              -addext "basicConstraints=CA:FALSE" -addext "extendedKeyUsage=serverAuth"
      WORKING_DIRECTORY "${dir}" RESULT_VARIABLE server_status OUTPUT_QUIET ERROR_QUIET)
    if(NOT ca_status EQUAL 0 OR NOT server_status EQUAL 0)
      message(FATAL_ERROR "cannot make the test certificates in ${dir}")
    endif()
    # Renamed last, so an interrupted run is redone rather than left half made.
    file(RENAME "${dir}/server.pem.new" "${dir}/server.pem")
  endif()
  set(${out_dir} "${dir}" PARENT_SCOPE)
endfunction()
