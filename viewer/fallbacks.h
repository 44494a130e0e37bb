// The viewer's fallback X resources: look, layout, labels, colours and key
// bindings, used unless the user's or the site's resource files say otherwise.
#pragma once

// Number of resource lines in `fallbacks`, not counting the closing NULL.
constexpr int fallbacks_count = 168;

// The resource lines in order, closed by a NULL entry: pass it as the
// fallback_resources argument (Xt's `String *`) of XtOpenApplication /
// XtAppInitialize. Xt only reads the lines; they must not be modified.
extern char *fallbacks[fallbacks_count + 1];
