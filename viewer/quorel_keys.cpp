// Key bindings that reach every widget. The global keys (Ctrl-p, Ctrl-l,
// Ctrl-s, q, ...) are bound on the top-level widget, but the toolkit looks
// a key up only in the translations of the widget that has it, and several
// widgets' own tables hide the global ones: in the dialog's text field Ctrl-l
// and Ctrl-s did nothing and the text widget's Ctrl-s and Ctrl-r started its
// search. So after the widget tree is built, every widget gets the global
// bindings merged into its own, walking the tree through the toolkit's
// private records (popups and composite children), and then its
// "moreTranslations" and "editTranslations" resources on top.
#include <X11/IntrinsicP.h> // first: the private header below needs it

#include <X11/CompositeP.h>
#include <X11/Xresource.h>

#include <string>

#include "quorel_state.h"

namespace {

// The full resource name and class of a widget, for looking up resources the
// toolkit would match for it.
void widget_path(Widget w, std::string &name, std::string &cls) {
  if (XtParent(w) != nullptr) {
    widget_path(XtParent(w), name, cls);
    name += '.';
    cls += '.';
  } else {
    String app_name = nullptr, app_class = nullptr;
    XtGetApplicationNameAndClass(XtDisplay(w), &app_name, &app_class);
    name += app_name;
    cls += app_class;
    return;
  }
  name += XtName(w);
  cls += XtClass(w)->core_class.class_name;
}

std::string resource_string(Widget w, const char *name, const char *cls) {
  std::string n, c;
  widget_path(w, n, c);
  n += std::string(".") + name;
  c += std::string(".") + cls;
  char *type = nullptr;
  XrmValue value{};
  if (!XrmGetResource(XtDatabase(XtDisplay(w)), n.c_str(), c.c_str(), &type, &value) ||
      value.addr == nullptr)
    return "";
  return std::string(value.addr, value.size > 0 ? value.size - 1 : 0);
}

// Binding lines of a translation table text, without the ones for a key
// pressed with no modifier: in a text field such keys type text.
std::string without_plain_keys(const std::string &table) {
  std::string out;
  size_t start = 0;
  while (start <= table.size()) {
    size_t end = table.find('\n', start);
    if (end == std::string::npos)
      end = table.size();
    std::string line = table.substr(start, end - start);
    size_t first = line.find_first_not_of(" \t");
    bool plain = first != std::string::npos && line.compare(first, 5, "<Key>") == 0;
    if (!plain) {
      out += line;
      out += '\n';
    }
    start = end + 1;
  }
  return out;
}

void override_keys(Widget w, const std::string &table) {
  if (table.empty())
    return;
  XtOverrideTranslations(w, XtParseTranslationTable(table.c_str()));
}

// The bindings of a translation table text without its directive line, to
// be appended to another table.
std::string bindings_of(const std::string &table) {
  size_t start = table.find_first_not_of(" \t");
  if (start != std::string::npos && table[start] == '#') {
    size_t end = table.find('\n', start);
    return end == std::string::npos ? std::string() : table.substr(end + 1);
  }
  return table;
}

// Bindings added after the specified ones: each widget's own
// "moreTranslations" are merged on top of its translations, so the
// specified tables stay as they are.
void add_more_translations(Widget w) {
  if (XtIsWidget(w) && !XtIsShell(w)) {
    override_keys(w, resource_string(w, "moreTranslations", "MoreTranslations"));
    override_keys(w, resource_string(w, "editTranslations", "EditTranslations"));
    override_keys(w, resource_string(w, "wheelTranslations", "WheelTranslations"));
  }
  if (XtIsWidget(w))
    for (Cardinal i = 0; i < w->core.num_popups; i++)
      add_more_translations(w->core.popup_list[i]);
  if (XtIsComposite(w)) {
    CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
    for (Cardinal i = 0; i < c->composite.num_children; i++)
      add_more_translations(c->composite.children[i]);
  }
}

// In the dialog the dialog's own keys stay on top of the global ones, and
// in its text field unmodified keys type text instead of running actions.
void spread_global_keys(Widget w, const std::string &global, Widget dialog_text,
                        const std::string &dialog_keys) {
  if (XtIsWidget(w) && !XtIsShell(w)) {
    if (w == dialog_text) {
      override_keys(w, without_plain_keys(global));
      override_keys(w, dialog_keys);
    } else {
      override_keys(w, global);
      if (XtParent(w) == input_dialog)
        override_keys(w, dialog_keys);
    }
  }
  if (XtIsWidget(w))
    for (Cardinal i = 0; i < w->core.num_popups; i++)
      spread_global_keys(w->core.popup_list[i], global, dialog_text, dialog_keys);
  if (XtIsComposite(w)) {
    CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
    for (Cardinal i = 0; i < c->composite.num_children; i++)
      spread_global_keys(c->composite.children[i], global, dialog_text, dialog_keys);
  }
}

// Keys added to the ones of baseTranslations, for every widget: each group
// has a resource of its own, so the original line keeps its text and a
// user's setting of it keeps working.
const char *const added_global_keys[] = {"moreBaseTranslations", "exportTranslations",
                                         "editBaseTranslations", "viewTranslations",
                                         "pacingTranslations"};

} // namespace

void install_keys(Widget dialog_text) {
  std::string global = resource_string(top_widget, "baseTranslations", "Translations");
  for (const char *resource : added_global_keys) {
    std::string more = bindings_of(resource_string(top_widget, resource, "Translations"));
    if (!more.empty())
      global += "\n" + more;
  }
  spread_global_keys(top_widget, global, dialog_text,
                     dialog_text ? resource_string(dialog_text, "translations", "Translations")
                                 : std::string());
  add_more_translations(top_widget);
}
