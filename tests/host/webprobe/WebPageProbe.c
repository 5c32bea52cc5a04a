/* A GTK module for the editor tests. The test host puts it into GTK_MODULES, so GTK loads it into
   the web view's helper process that the plug-in starts. There it finds the WebKitWebView and runs
   JavaScript sent by the test host, in the page as it is, and writes back the result:

     <QUORVANE_WEB_PROBE_DIR>/<pid>/         made once this process shows a web view
     <QUORVANE_WEB_PROBE_DIR>/<pid>/window   written then: the X window id of the view's top level
     <QUORVANE_WEB_PROBE_DIR>/<pid>/<n>.js   written by the host: the body of an async function
     <QUORVANE_WEB_PROBE_DIR>/<pid>/<n>.json written here: {"ok":true,"value":...} or {"ok":false,"error":"..."}

   Files are only renamed into place once complete, so neither side reads a partial file.

   With QUORVANE_WEB_PROBE_STOP_AT_START set, the plug-in's page process stops itself (SIGSTOP) as
   GTK starts, before it has a window: a page process stuck in its start-up. With
   QUORVANE_WEB_PROBE_EXIT_AT_START set, it ends there instead: one that crashes in its start-up. */
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <webkit2/webkit2.h>

#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static gchar* channelDir = NULL;
static WebKitWebView* webView = NULL;

static WebKitWebView* findWebView (GtkWidget* widget)
{
    if (WEBKIT_IS_WEB_VIEW (widget))
        return WEBKIT_WEB_VIEW (widget);

    WebKitWebView* found = NULL;
    if (GTK_IS_CONTAINER (widget))
    {
        GList* children = gtk_container_get_children (GTK_CONTAINER (widget));
        for (GList* c = children; c != NULL && found == NULL; c = c->next)
            found = findWebView (GTK_WIDGET (c->data));
        g_list_free (children);
    }
    return found;
}

static void writeFile (const gchar* name, const gchar* text)
{
    gchar* tmp = g_strdup_printf ("%s/%s.tmp", channelDir, name);
    gchar* final = g_strdup_printf ("%s/%s", channelDir, name);
    if (g_file_set_contents (tmp, text, -1, NULL))
        rename (tmp, final);
    g_free (tmp);
    g_free (final);
}

static void writeAnswer (const gchar* requestName, const gchar* json)
{
    gchar* base = g_strndup (requestName, strlen (requestName) - 3); /* drop ".js" */
    gchar* name = g_strdup_printf ("%s.json", base);
    writeFile (name, json);
    g_free (base);
    g_free (name);
}

/* The plug-in's page process, as opposed to the processes WebKit starts, which load GTK too. */
static gboolean isPageProcess (void)
{
    gchar* arguments = NULL;
    gsize length = 0;
    gboolean found = FALSE;
    if (g_file_get_contents ("/proc/self/cmdline", &arguments, &length, NULL))
        for (gsize i = 0; i < length && ! found; i += strlen (arguments + i) + 1)
            found = strcmp (arguments + i, "--juce-gtkwebkitfork-child") == 0;
    g_free (arguments);
    return found;
}

static void evaluated (GObject* source, GAsyncResult* result, gpointer userData)
{
    gchar* requestName = userData;
    GError* error = NULL;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish (WEBKIT_WEB_VIEW (source), result, &error);

    GString* answer = g_string_new (NULL);
    if (value == NULL)
    {
        gchar* message = g_strescape (error != NULL ? error->message : "unknown error", NULL);
        g_string_printf (answer, "{\"ok\":false,\"error\":\"%s\"}", message);
        g_free (message);
    }
    else
    {
        gchar* json = jsc_value_is_undefined (value) ? NULL : jsc_value_to_json (value, 0);
        g_string_printf (answer, "{\"ok\":true,\"value\":%s}", json != NULL ? json : "null");
        g_free (json);
        g_object_unref (value);
    }

    writeAnswer (requestName, answer->str);
    g_string_free (answer, TRUE);
    if (error != NULL)
        g_error_free (error);
    g_free (requestName);
}

static void runRequests (void)
{
    GDir* dir = g_dir_open (channelDir, 0, NULL);
    if (dir == NULL)
        return;

    const gchar* name;
    while ((name = g_dir_read_name (dir)) != NULL)
    {
        if (! g_str_has_suffix (name, ".js"))
            continue;

        gchar* path = g_build_filename (channelDir, name, NULL);
        gchar* body = NULL;
        gsize length = 0;
        if (g_file_get_contents (path, &body, &length, NULL))
        {
            unlink (path);
            webkit_web_view_call_async_javascript_function (webView, body, (gssize) length, NULL, NULL, NULL,
                                                            NULL, evaluated, g_strdup (name));
            g_free (body);
        }
        g_free (path);
    }
    g_dir_close (dir);
}

static gboolean tick (gpointer unused)
{
    (void) unused;

    if (webView == NULL)
    {
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* w = toplevels; w != NULL && webView == NULL; w = w->next)
            webView = findWebView (GTK_WIDGET (w->data));
        g_list_free (toplevels);

        if (webView == NULL)
            return G_SOURCE_CONTINUE;

        GdkWindow* topLevel = gtk_widget_get_window (gtk_widget_get_toplevel (GTK_WIDGET (webView)));
        if (topLevel == NULL)
        {
            webView = NULL;
            return G_SOURCE_CONTINUE;
        }

        g_object_add_weak_pointer (G_OBJECT (webView), (gpointer*) &webView);
        g_mkdir_with_parents (channelDir, 0700);
        gchar* id = g_strdup_printf ("%lu", (unsigned long) gdk_x11_window_get_xid (topLevel));
        writeFile ("window", id);
        g_free (id);
    }

    runRequests();
    return G_SOURCE_CONTINUE;
}

G_MODULE_EXPORT void gtk_module_init (gint* argc, gchar*** argv)
{
    (void) argc;
    (void) argv;

    const gchar* root = g_getenv ("QUORVANE_WEB_PROBE_DIR");
    if (root == NULL || *root == '\0')
        return;

    if (g_getenv ("QUORVANE_WEB_PROBE_STOP_AT_START") != NULL && isPageProcess())
        raise (SIGSTOP);

    if (g_getenv ("QUORVANE_WEB_PROBE_EXIT_AT_START") != NULL && isPageProcess())
        _exit (1);

    channelDir = g_strdup_printf ("%s/%d", root, (int) getpid());
    g_timeout_add (20, tick, NULL);
}
