# Who maintains a package built from this tree: the K31_PACKAGE_CONTACT the build was
# configured with, else the packager's own Debian identity ($DEBFULLNAME and $DEBEMAIL, as
# dch reads them) when the package is made. Empty when neither is known.
function(k31_package_contact out configured)
  set(contact "${configured}")
  if(contact STREQUAL "" AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
    if("$ENV{DEBEMAIL}" MATCHES "<")
      set(contact "$ENV{DEBEMAIL}")
    elseif(NOT "$ENV{DEBFULLNAME}" STREQUAL "")
      set(contact "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
    endif()
  endif()
  set(${out} "${contact}" PARENT_SCOPE)
endfunction()
