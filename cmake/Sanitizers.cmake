# MV_SANITIZE=address builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# MV_SANITIZE=thread with ThreadSanitizer. Set before any target is declared.
if(MV_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(MV_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(MV_SANITIZE)
  message(FATAL_ERROR "MV_SANITIZE must be address, thread or empty, not '${MV_SANITIZE}'")
endif()
