# Doxygen's input filter for the headers: the plain // comment lines become /// lines, so
# the comment above a declaration documents it. A comment line that starts with a lone dot
# (a table of format characters) keeps it as text instead of ending a list.
s|^\([[:space:]]*\)//\([^/]\)|\1///\2|
s|^\([[:space:]]*\)//$|\1///|
s|^\([[:space:]]*///[[:space:]]*\)\.\([[:space:]]\)|\1\\.\2|
