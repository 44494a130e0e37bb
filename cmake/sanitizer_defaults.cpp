// Linked into every program of the sanitizer build. Fontconfig keeps the
// patterns cairo asks it for in caches that live as long as the process and
// are never freed; the leak checker would count them at every exit that drew
// text (captions, labels, legends). Nothing of ours is matched.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

// Quiet about it: tests compare the programs' standard error.
extern "C" const char *__lsan_default_options() {
  return "print_suppressions=0";
}
