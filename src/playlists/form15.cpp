// SPDX-License-Identifier: GPL-3.0-or-later
#include "form15.h"

#include "boundary.h"
#include "form1.h"
#include "messages.h"
#include "playlistformats.h"
#include "playliststore.h"
#include "servers.h"

#include <QPushButton>

namespace qv {

using playlist::Base;

Form15::Form15(Form1& form1)
    : NameWindow(QStringLiteral("Playlist name"),
                 QStringLiteral("Please enter the name of your playlist:"), form1),
      form1_(form1) {}

void Form15::build() {
    NameWindow::build();
    connect(sButton1, &QPushButton::clicked, this, &Form15::sButton1Click);
    connect(sButton2, &QPushButton::clicked, this, &Form15::sButton2Click);
}

void Form15::sButton1Click() {
    guarded([&] {
        const std::optional<QString> name = acceptedName(form1_.playlists);
        if (!name)
            return;
        close();
        // The names are read and written before the copy is put in place, so
        // a failed names step leaves no file behind. The copy is read and
        // written beside its place first: a file that cannot be read (or
        // holds no song), or a disk too full to hold it, must not leave a
        // listed name without a playlist.
        const QString& portal = Servers::current().portal;
        const playlist::Imported imported =
            playlist::importFile(form1_.OpenDialog1.fileName, portal, form1_.maxPlaylistBytes);
        const auto copy = playlist::stageBytes(Base::Exe, *name, imported.bytes);
        form1_.loadNames();
        form1_.saveNames(playlist::withLines(form1_.playlists, {*name}));
        copy->commit();
        if (imported.leftOut > 0)
            messages::information(playlist::importLeftOutText(imported.leftOut, portal));
    });
}

void Form15::sButton2Click() {
    close();
}

} // namespace qv
