# Build steps of the game library: the question bank is part of the program.
file(GLOB bank_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/questions/*.sql)
set(bank_source ${CMAKE_BINARY_DIR}/generated/QuestionBankData.cpp)
add_custom_command(
  OUTPUT ${bank_source}
  COMMAND ${CMAKE_COMMAND} -DBANK_DIR=${CMAKE_SOURCE_DIR}/data/questions -DOUTPUT=${bank_source}
          -P ${CMAKE_SOURCE_DIR}/cmake/EmbedBank.cmake
  DEPENDS ${bank_files} ${CMAKE_SOURCE_DIR}/cmake/EmbedBank.cmake
  COMMENT "Embedding the question bank")
target_sources(tallyra_game PRIVATE ${bank_source})
target_link_libraries(tallyra_game PUBLIC SQLite::SQLite3)
