// The GTK entry field with a very long value: the time to put N digits into it and draw it, and
// the time to press End and type one key at the end of them and draw again, beside the same key
// typed at the end of a short value, and the time to select everything and delete it, told to
// the field's accessible object (created, as a screen reader would have it) and drawn. Rounds
// alternate the long and the short value; the figures are medians. Drawing goes into an image
// of the field's size, as the window would draw it.
//
//   parvix_bench_gtk_field [--digits N] [--rounds R]
//
// Needs an X server in DISPLAY (or a Wayland one in WAYLAND_DISPLAY).
#include "bench/processor_name.hpp"
#include "toolkit/gtk/field.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;
namespace gtk = parvix::toolkit::gtk;

void settle() {
    while (gtk_events_pending() != FALSE)
        gtk_main_iteration_do(FALSE);
}

void draw(GtkWidget* field) {
    cairo_surface_t* image =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, gtk_widget_get_allocated_width(field),
                                   gtk_widget_get_allocated_height(field));
    cairo_t* cr = cairo_create(image);
    gtk_widget_draw(field, cr);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
}

void key(GtkWidget* field, guint keyval) {
    for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(field)));
        event->key.send_event = TRUE;
        event->key.keyval = keyval;
        GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(field));
        gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
        gtk_widget_event(field, event);
        gdk_event_free(event);
    }
}

std::string digits_of(std::size_t count) {
    std::mt19937_64 random(count);
    std::string text(count, '0');
    for (char& d : text)
        d = static_cast<char>('0' + random() % 10);
    return text;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Times {
    double put = 0;     // put the text in and draw
    double key = 0;     // End, one digit typed, drawn
    double delete_ = 0; // everything selected and deleted, drawn
};

Times round_of(GtkWidget* field, const std::string& text) {
    const auto start = Clock::now();
    gtk::put_field_text(field, text);
    draw(field);
    const auto put = Clock::now();
    key(field, GDK_KEY_End);
    key(field, GDK_KEY_7);
    draw(field);
    const auto typed = Clock::now();
    if (gtk::field_text(field).size() != text.size() + 1) {
        std::fprintf(stderr, "the key typed nothing\n");
        std::exit(1);
    }
    gtk::select_in_field(field, {0, text.size() + 1});
    key(field, GDK_KEY_Delete);
    draw(field);
    const auto deleted = Clock::now();
    if (!gtk::field_text(field).empty()) {
        std::fprintf(stderr, "Delete left text\n");
        std::exit(1);
    }
    return {Milliseconds(put - start).count(), Milliseconds(typed - put).count(),
            Milliseconds(deleted - typed).count()};
}

} // namespace

int main(int argc, char** argv) {
    std::size_t digits = 10'000'000;
    int rounds = 11;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--digits") {
            digits = std::stoull(argv[i + 1]);
        } else if (option == "--rounds") {
            rounds = std::stoi(argv[i + 1]);
        } else {
            std::fprintf(stderr, "usage: parvix_bench_gtk_field [--digits N] [--rounds R]\n");
            return 2;
        }
    }
    if (gtk_init_check(&argc, &argv) == FALSE) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* field = gtk::new_field({});
    gtk_container_add(GTK_CONTAINER(window), field);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(field);
    gtk_widget_get_accessible(field);
    settle();

    const std::string long_text = digits_of(digits);
    const std::string short_text = digits_of(10);
    std::vector<double> long_put, long_key, short_put, short_key, long_delete, short_delete;
    round_of(field, short_text); // warm-up: fonts and glyphs
    for (int r = 0; r < rounds; ++r) {
        const Times long_times = round_of(field, long_text);
        const Times short_times = round_of(field, short_text);
        long_put.push_back(long_times.put);
        long_key.push_back(long_times.key);
        short_put.push_back(short_times.put);
        short_key.push_back(short_times.key);
        long_delete.push_back(long_times.delete_);
        short_delete.push_back(short_times.delete_);
        settle();
    }
    std::printf("GTK entry field, %d alternated rounds, medians (%s)\n", rounds,
                bench::processor_name().c_str());
    std::printf("%-44s %10.3f ms\n", ("put " + std::to_string(digits) + " digits and draw").c_str(),
                median(long_put));
    std::printf("%-44s %10.3f ms\n", "put 10 digits and draw", median(short_put));
    std::printf("%-44s %10.3f ms\n",
                ("End and one key after " + std::to_string(digits) + " digits, drawn").c_str(),
                median(long_key));
    std::printf("%-44s %10.3f ms\n", "End and one key after 10 digits, drawn", median(short_key));
    std::printf("%-44s %10.2fx\n", "key after the long value / after the short",
                median(long_key) / median(short_key));
    std::printf("%-44s %10.3f ms\n",
                ("select all and Delete " + std::to_string(digits + 1) + " digits, drawn").c_str(),
                median(long_delete));
    std::printf("%-44s %10.3f ms\n", "select all and Delete 11 digits, drawn",
                median(short_delete));
    gtk_widget_destroy(window);
    return 0;
}
