// SPDX-License-Identifier: GPL-3.0-or-later
#include "form16.h"

#include "accessibility.h"
#include "boundary.h"
#include "filedialog.h"
#include "form1.h"
#include "listrows.h"
#include "messages.h"
#include "playlistformats.h"
#include "playliststore.h"
#include "servers.h"
#include "textfile.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace qv {

using playlist::Base;

// Only the title and the main window's font are set here; the widgets are made in build.
Form16::Form16(Form1& form1) : form1_(form1) {
    setWindowTitle(QStringLiteral("Export playlist"));
    setFont(form1.font());
}

void Form16::build() {
    sComboBox1 = new QComboBox(this);
    sBitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    sBitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    // Editable with NoInsert: a typed name is used as it stands without becoming a new item.
    sComboBox1->setEditable(true);
    sComboBox1->setInsertPolicy(QComboBox::NoInsert);
    sComboBox1->setMinimumWidth(220);
    sBitBtn1->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Select the playlist, you want to export:"), this);
    accessibility::caption(label, sComboBox1);
    layout->addWidget(label);
    layout->addWidget(sComboBox1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sBitBtn1);
    buttons->addWidget(sBitBtn2);
    layout->addLayout(buttons);
    // The dialog takes the fixed size of its contents.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(sBitBtn1, &QPushButton::clicked, this, &Form16::sBitBtn1Click);
    connect(sBitBtn2, &QPushButton::clicked, this, &Form16::sBitBtn2Click);
}

void Form16::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only shows that the program itself asks for refill the list; a spontaneous one, from the
    // window system, leaves the user's choice alone.
    if (!event->spontaneous())
        FormShow();
}

void Form16::FormShow() {
    // The names are reloaded first; the list is then filled from playlists whatever that load did,
    // with the first name as edit text, or empty text when there are no names.
    guarded([&] { form1_.loadNames(); });
    const QStringList names = text::lines(form1_.playlists);
    rows::setItems(*sComboBox1, names);
    sComboBox1->setEditText(text::display(names.value(0)));
}

void Form16::sBitBtn1Click() {
    guarded([&] {
        FileDialog& dialog = form1_.SaveDialog1;
        // Cancelling the save dialog writes nothing; the close() below sits outside the guarded
        // block.
        if (!dialog.execute(this))
            return;
        const QString name = rows::holder(*sComboBox1);
        const QByteArray bytes = playlist::loadBytes(Base::Exe, name, form1_.maxPlaylistBytes);
        const QString& portal = Servers::current().portal;
        playlist::Exported exported;
        // The format follows from the chosen file name and filter: M3U and XSPF are built from the
        // playlist text, while the own format is copied unchanged.
        switch (playlist::exportFormat(dialog.fileName, dialog.chosenFilter)) {
        case playlist::Format::M3u:
            exported = playlist::toM3u(text::fromBytes(bytes), portal);
            break;
        case playlist::Format::Xspf:
            exported = playlist::toXspf(text::fromBytes(bytes), text::display(name), portal);
            break;
        case playlist::Format::Qvl:
        case playlist::Format::Pls: // never chosen: PLS is read, not written
            exported.bytes = bytes; // the own file, byte for byte
            break;
        }
        text::writeBytes(dialog.fileName, exported.bytes, text::Links::Follow);
        // A leftOut count above zero is reported only after the file has been written.
        if (exported.leftOut > 0)
            messages::information(playlist::exportLeftOutText(exported.leftOut));
    });
    close();
}

void Form16::sBitBtn2Click() {
    close();
}

} // namespace qv
