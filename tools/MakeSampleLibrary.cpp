// Makes a sample template library in a program directory, for trying the program.
// An existing library is never touched.
#include "store/CTemplates.h"
#include "store/Failure.h"
#include "store/LibraryFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {

// One template of the sample library: its number, description and text as UTF-8 literals.
struct Sample {
    int number;
    const char* description;
    const char* text;
};

// The numbers have gaps, and the texts hold apostrophes, double quotes and non-ASCII letters.
const Sample Samples[] = {
    {1, "Page header with logo",
     "<div class=\"header\">\n  <img src=\"logo.png\" alt=\"Logo\">\n  <h1>Welcome</h1>\n</div>"},
    {2, "Two-column layout",
     "<table width=\"100%\">\n  <tr>\n    <td width=\"30%\">Menu</td>\n    <td>Content</td>\n  </tr>\n</table>"},
    {3, "Contact form",
     "<form action=\"/contact\" method=\"post\">\n  <label>Name <input name=\"name\"></label>\n  <label>E-mail <input name=\"email\" type=\"email\"></label>\n  <textarea name=\"message\"></textarea>\n  <button>Send</button>\n</form>"},
    {5, "Bob's signature block",
     "<p>Best regards,<br>\nBob's Web Shop<br>\n<a href=\"mailto:bob@example.com\">bob@example.com</a></p>"},
    {7, "Image with caption",
     "<figure>\n  <img src=\"photo.jpg\" alt=\"\">\n  <figcaption>Don't forget the caption</figcaption>\n</figure>"},
    {9, "Footer with copyright", "<footer>&copy; 2026 Example Ltd. All rights reserved.</footer>"},
    {10, "Navigation bar",
     "<nav>\n  <a href=\"/\">Home</a> |\n  <a href=\"/about\">About</a> |\n  <a href=\"/contact\">Contact</a>\n</nav>"},
    {12, "Newsletter sign-up",
     "<form action=\"/subscribe\">\n  <input name=\"email\" placeholder=\"Your e-mail\">\n  <button>Subscribe</button>\n</form>"},
    {14, "Thumbnail gallery (3 images)",
     "<div class=\"gallery\">\n  <img src=\"a.jpg\" width=\"120\">\n  <img src=\"b.jpg\" width=\"120\">\n  <img src=\"c.jpg\" width=\"120\">\n</div>"},
    {20, "Customer's testimonial quote",
     "<blockquote>\n  \"It's the best service we've used.\"\n  <cite>A happy customer</cite>\n</blockquote>"},
    {33, "Price table",
     "<table border=\"1\">\n  <tr><th>Plan</th><th>Price</th></tr>\n  <tr><td>Basic</td><td>$5</td></tr>\n  <tr><td>Pro</td><td>$15</td></tr>\n</table>"},
    {100, "Über uns: about us page intro", "<h2>Über uns</h2>\n<p>Wir sind ein kleines Team aus Köln.</p>"},
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeSampleLibrary PROGRAM_DIRECTORY\n");
        return 2;
    }
    // The library always goes to Tessary.mdb inside the directory that was given.
    const QString path = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Tessary.mdb");
    // Finding a library already there counts as success, exit code 0, and the file is not opened.
    if (QFileInfo::exists(path)) {
        std::printf("A library is already there: %s (left as it is)\n", qPrintable(path));
        return 0;
    }
    try {
        // The file is created first, then opened as a store and loaded before any template is
        // inserted.
        CreateLibrary(path);
        CTemplates store(path);
        store.Load();
        // Each number is passed as decimal text, and each literal is decoded from UTF-8 so that
        // "Über" survives.
        for (const auto& s : Samples)
            store.InsertTemplate(QString::number(s.number), QString::fromUtf8(s.description),
                                 QString::fromUtf8(s.text));
    } catch (const Failure& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("Made a sample library: %s\n", qPrintable(path));
    return 0;
}
