<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Engineering</name>
    <message>
        <source>Status: %1</source>
        <translation>Status: %1</translation>
    </message>
    <message>
        <source>INPUT</source>
        <translation>EINGANG</translation>
    </message>
    <message>
        <source>OUTPUT</source>
        <translation>AUSGANG</translation>
    </message>
    <message>
        <source>Please select GPIO mode !</source>
        <translation>Bitte wählen Sie den GPIO-Modus!</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>EngineeringTexts</name>
    <message>
        <source>Device #%1: VID: 0x%2  PID: 0x%3  UsagePage: 0x%4  Usage: 0x%5</source>
        <translation>Gerät #%1: VID: 0x%2  PID: 0x%3  UsagePage: 0x%4  Usage: 0x%5</translation>
    </message>
    <message>
        <source>register write</source>
        <translation>Schreiben des Registers</translation>
    </message>
    <message>
        <source>register read</source>
        <translation>Lesen des Registers</translation>
    </message>
    <message>
        <source>IIC write</source>
        <translation>Schreiben über IIC</translation>
    </message>
    <message>
        <source>IIC read</source>
        <translation>Lesen über IIC</translation>
    </message>
    <message>
        <source>GPIO direction setting</source>
        <translation>Setzen der GPIO-Richtung</translation>
    </message>
    <message>
        <source>GPIO write</source>
        <translation>Schreiben des GPIO</translation>
    </message>
    <message>
        <source>GPIO read</source>
        <translation>Lesen des GPIO</translation>
    </message>
    <message>
        <source>HDMI information request</source>
        <translation>Abfragen der HDMI-Informationen</translation>
    </message>
    <message>
        <source>refused by the device</source>
        <translation>vom Gerät abgelehnt</translation>
    </message>
    <message>
        <source>the device is gone</source>
        <translation>das Gerät ist nicht mehr da</translation>
    </message>
    <message>
        <source>the device did not answer in time</source>
        <translation>das Gerät hat nicht rechtzeitig geantwortet</translation>
    </message>
    <message>
        <source>the device&apos;s answer is not valid</source>
        <translation>die Antwort des Geräts ist ungültig</translation>
    </message>
    <message>
        <source>not supported by the device</source>
        <translation>vom Gerät nicht unterstützt</translation>
    </message>
    <message>
        <source>the request does not fit</source>
        <translation>die Anfrage passt nicht</translation>
    </message>
    <message>
        <source>GPIO_%1 reads level %2 after the write of level %3.</source>
        <translation>GPIO_%1 zeigt Pegel %2, nachdem Pegel %3 geschrieben wurde.</translation>
    </message>
    <message>
        <source>Register %1 holds %2 after the write of %3.</source>
        <translation>Register %1 enthält %2, nachdem %3 geschrieben wurde.</translation>
    </message>
    <message>
        <source>The %1 was sent, but reading it back failed: %2.</source>
        <translation>Das %1 wurde gesendet, aber das Zurücklesen ist fehlgeschlagen: %2.</translation>
    </message>
    <message>
        <source>The %1 failed: %2.</source>
        <translation>Das %1 ist fehlgeschlagen: %2.</translation>
    </message>
    <message>
        <source>The dump file cannot be created: %1</source>
        <translation>Die Auslesedatei kann nicht angelegt werden: %1</translation>
    </message>
    <message>
        <source>The dump file cannot be written: %1</source>
        <translation>Die Auslesedatei kann nicht geschrieben werden: %1</translation>
    </message>
</context>
<context>
    <name>MixerLayout</name>
    <message>
        <source>HDMI / Controller</source>
        <translation>HDMI / Controller</translation>
    </message>
    <message>
        <source>Input Audio</source>
        <translation>Audioeingang</translation>
    </message>
    <message>
        <source>HeadSet</source>
        <translation>Headset</translation>
    </message>
    <message>
        <source>Earphone</source>
        <translation>Kopfhörer</translation>
    </message>
    <message>
        <source>MIC</source>
        <translation>Mikro</translation>
    </message>
    <message>
        <source>Set as default</source>
        <translation>Als Standard</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Stumm</translation>
    </message>
    <message>
        <source>iOS Record Disable</source>
        <translation>iOS-Aufnahme aus</translation>
    </message>
    <message>
        <source>Lighting effect</source>
        <translation>Lichteffekt</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
</context>
<context>
    <name>MixerTitles</name>
    <message>
        <source>%1 (No device connected)</source>
        <translation>%1 (Kein Gerät angeschlossen)</translation>
    </message>
    <message>
        <source>%1 (Device in use by %2)</source>
        <translation>%1 (Gerät wird von %2 benutzt)</translation>
    </message>
    <message>
        <source>%1 (Device in use by another program)</source>
        <translation>%1 (Gerät wird von einem anderen Programm benutzt)</translation>
    </message>
    <message>
        <source>%1 (Device cannot be used)</source>
        <translation>%1 (Gerät kann nicht benutzt werden)</translation>
    </message>
</context>
<context>
    <name>ProblemTexts</name>
    <message>
        <source>The firmware image %1 is a folder, not a file.</source>
        <translation>Das Firmware-Abbild %1 ist ein Ordner, keine Datei.</translation>
    </message>
    <message>
        <source>The firmware image %1 is not a regular file (a pipe or a device), so it is not read.</source>
        <translation>Das Firmware-Abbild %1 ist keine normale Datei (eine Pipe oder ein Gerät) und wird daher nicht gelesen.</translation>
    </message>
    <message>
        <source>The firmware image %1 is larger than any flash the updater knows, so it is not read.</source>
        <translation>Das Firmware-Abbild %1 ist größer als jeder Flash-Speicher, den das Programm kennt, und wird daher nicht gelesen.</translation>
    </message>
    <message>
        <source>The firmware image %1 cannot be read: %2.</source>
        <translation>Das Firmware-Abbild %1 kann nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <source>The firmware image %1 is empty.</source>
        <translation>Das Firmware-Abbild %1 ist leer.</translation>
    </message>
    <message>
        <source>The firmware image %1 is %2 bytes long and ends before its version (which lies at 0x%3), so it is not a complete image.</source>
        <translation>Das Firmware-Abbild %1 ist %2 Bytes lang und endet vor seiner Version (die bei 0x%3 liegt); es ist also kein vollständiges Abbild.</translation>
    </message>
    <message>
        <source>The firmware image %1 is empty or cannot be read.</source>
        <translation>Das Firmware-Abbild %1 ist leer oder kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The dump file %1 could not be read back.</source>
        <translation>Die Auslesedatei %1 konnte nicht zurückgelesen werden.</translation>
    </message>
    <message>
        <source>The dump file %1 does not hold a reliable copy of the flash.</source>
        <translation>Die Auslesedatei %1 enthält keine verlässliche Kopie des Flash-Speichers.</translation>
    </message>
    <message>
        <source>The dump file %1 could not be written whole.</source>
        <translation>Die Auslesedatei %1 konnte nicht vollständig geschrieben werden.</translation>
    </message>
    <message>
        <source>The dump could not be read back.</source>
        <translation>Das Ausgelesene konnte nicht zurückgelesen werden.</translation>
    </message>
    <message>
        <source>The dump does not hold a reliable copy of the flash.</source>
        <translation>Das Ausgelesene ist keine verlässliche Kopie des Flash-Speichers.</translation>
    </message>
    <message>
        <source>The dump could not be written whole.</source>
        <translation>Das Ausgelesene konnte nicht vollständig geschrieben werden.</translation>
    </message>
    <message>
        <source>A copy of the device&apos;s USB string could not be kept (%1), and the update would overwrite it, so the update was not started.</source>
        <translation>Eine Kopie der USB-Zeichenkette des Geräts konnte nicht aufbewahrt werden (%1), und die Aktualisierung würde sie überschreiben; die Aktualisierung wurde daher nicht gestartet.</translation>
    </message>
    <message>
        <source>The device&apos;s USB string (%1) could not be checked or restored on the device, and no copy of it could be kept.</source>
        <translation>Die USB-Zeichenkette des Geräts (%1) konnte auf dem Gerät nicht geprüft oder wiederhergestellt werden, und es konnte keine Kopie davon aufbewahrt werden.</translation>
    </message>
    <message>
        <source>The device&apos;s USB string (%1) could not be checked or restored on the device; a copy is kept in %2.</source>
        <translation>Die USB-Zeichenkette des Geräts (%1) konnte auf dem Gerät nicht geprüft oder wiederhergestellt werden; eine Kopie liegt in %2.</translation>
    </message>
    <message>
        <source>Several %1 images are in the folder: %2 is used, %3 is not.</source>
        <translation>Im Ordner liegen mehrere %1-Abbilder: %2 wird verwendet, %3 nicht.</translation>
    </message>
    <message>
        <source>Several %1 images are in the folder: %2 is used, %3 are not.</source>
        <translation>Im Ordner liegen mehrere %1-Abbilder: %2 wird verwendet, %3 nicht.</translation>
    </message>
    <message>
        <source>private data</source>
        <translation>privaten Daten</translation>
    </message>
    <message>
        <source>customized data</source>
        <translation>angepassten Daten</translation>
    </message>
    <message>
        <source>The flash chip (ID %1) is not one the updater knows, so its size and sectors are not known and it is not written.</source>
        <translation>Der Flash-Baustein (ID %1) ist dem Programm nicht bekannt; seine Größe und Sektoren sind daher unbekannt, und er wird nicht beschrieben.</translation>
    </message>
    <message>
        <source>The firmware image is %1 bytes, but the flash holds only %2 bytes.</source>
        <translation>Das Firmware-Abbild ist %1 Bytes groß, der Flash-Speicher fasst aber nur %2 Bytes.</translation>
    </message>
    <message>
        <source>The firmware image does not hold a firmware area that fits the flash (length 0x%1).</source>
        <translation>Das Firmware-Abbild enthält keinen Firmware-Bereich, der zum Flash-Speicher passt (Länge 0x%1).</translation>
    </message>
    <message>
        <source>The firmware image ends before the end of the %1 area.</source>
        <translation>Das Firmware-Abbild endet vor dem Ende des Bereichs der %1.</translation>
    </message>
    <message>
        <source>The device&apos;s USB string could not be read, and the update would overwrite it, so the update was not started. Reconnect the device and try again.</source>
        <translation>Die USB-Zeichenkette des Geräts konnte nicht gelesen werden, und die Aktualisierung würde sie überschreiben; die Aktualisierung wurde daher nicht gestartet. Schließen Sie das Gerät erneut an und versuchen Sie es noch einmal.</translation>
    </message>
    <message>
        <source>No firmware image (*.hex or *.bin) was found in %1.</source>
        <translation>In %1 wurde kein Firmware-Abbild (*.hex oder *.bin) gefunden.</translation>
    </message>
    <message>
        <source>setting.cfg is not a regular file, so the update is not offered until it is removed (%1).</source>
        <translation>setting.cfg ist keine gewöhnliche Datei; die Aktualisierung wird daher erst angeboten, wenn sie entfernt ist (%1).</translation>
    </message>
    <message>
        <source>setting.cfg cannot be read, so the update is not offered until it can be read or is removed (%1).</source>
        <translation>setting.cfg kann nicht gelesen werden; die Aktualisierung wird daher erst angeboten, wenn sie gelesen werden kann oder entfernt ist (%1).</translation>
    </message>
    <message>
        <source>setting.cfg is larger than a settings file can be, so the update is not offered until it is removed (%1).</source>
        <translation>setting.cfg ist größer, als eine Einstellungsdatei sein kann; die Aktualisierung wird daher erst angeboten, wenn sie entfernt ist (%1).</translation>
    </message>
    <message>
        <source>setting.cfg, line %4: %2 &quot;%3&quot; is not one of its values (%5), so nothing is written until the line is corrected (%1).</source>
        <translation>setting.cfg, Zeile %4: %2 „%3“ ist keiner seiner Werte (%5); daher wird nichts geschrieben, bis die Zeile berichtigt ist (%1).</translation>
    </message>
    <message>
        <source>0, 1 or 2</source>
        <translation>0, 1 oder 2</translation>
    </message>
    <message>
        <source>an area number from 0 to 4</source>
        <translation>eine Bereichsnummer von 0 bis 4</translation>
    </message>
    <message>
        <source>The device&apos;s firmware versions could not be read reliably, so the updater cannot tell whether an update is needed. Reconnect the device and try again.</source>
        <translation>Die Firmware-Versionen des Geräts konnten nicht verlässlich gelesen werden, daher kann das Aktualisierungsprogramm nicht feststellen, ob eine Aktualisierung nötig ist. Schließen Sie das Gerät erneut an und versuchen Sie es noch einmal.</translation>
    </message>
    <message>
        <source>The MCU image %1 is %2 bytes long, more than the %3 bytes the MCU holds, so it is not written.</source>
        <translation>Das MCU-Abbild %1 ist %2 Bytes lang, mehr als die %3 Bytes, die die MCU fasst; es wird daher nicht geschrieben.</translation>
    </message>
    <message>
        <source>setting.cfg: the key &quot;%1&quot; has white space around %2; the key is read as written, so that line does not set %2.</source>
        <translation>setting.cfg: Um den Schlüssel „%1“ steht Leerraum um %2; der Schlüssel wird so gelesen, wie er geschrieben ist, daher setzt diese Zeile %2 nicht.</translation>
    </message>
    <message>
        <source>setting.cfg: the value of %1 has white space around it (&quot;%2&quot;); it is used as written.</source>
        <translation>setting.cfg: Um den Wert von %1 steht Leerraum („%2“); er wird so verwendet, wie er geschrieben ist.</translation>
    </message>
</context>
<context>
    <name>ProgressTexts</name>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 KB</translation>
    </message>
</context>
<context>
    <name>UpdaterMessages</name>
    <message>
        <source>Please run FW update tool on USB 3.0 port.</source>
        <translation>Bitte führen Sie die Firmware-Aktualisierung an einem USB-3.0-Anschluss aus.</translation>
    </message>
    <message>
        <source>Don&apos;t run any preview software during updating firmware.</source>
        <translation>Lassen Sie während der Firmware-Aktualisierung keine Vorschau-Software laufen.</translation>
    </message>
    <message>
        <source>Please close your preview software, such as OBS.</source>
        <translation>Bitte schließen Sie Ihre Vorschau-Software, etwa OBS.</translation>
    </message>
    <message>
        <source>The firmware are up-to-date already.</source>
        <translation>Die Firmware ist bereits aktuell.</translation>
    </message>
    <message>
        <source>The entire flash has been updated, please re-plug the device.</source>
        <translation>Der gesamte Flash-Speicher wurde aktualisiert. Bitte stecken Sie das Gerät neu ein.</translation>
    </message>
    <message>
        <source>The firmware update of USB is failed.</source>
        <translation>Die Aktualisierung der USB-Firmware ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>The firmware update of MCU is failed.</source>
        <translation>Die Aktualisierung der MCU-Firmware ist fehlgeschlagen.</translation>
    </message>
</context>
<context>
    <name>UpdaterTexts</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>The device was disconnected during the update; reconnect it and run the update again.</source>
        <translation>Das Gerät wurde während der Aktualisierung getrennt; schließen Sie es erneut an und starten Sie die Aktualisierung noch einmal.</translation>
    </message>
    <message>
        <source>The device stopped answering during the update; reconnect it and run the update again.</source>
        <translation>Das Gerät hat während der Aktualisierung aufgehört zu antworten; schließen Sie es erneut an und starten Sie die Aktualisierung noch einmal.</translation>
    </message>
    <message>
        <source>The device did not read back what was expected during the update; run the update again.</source>
        <translation>Das Gerät hat während der Aktualisierung nicht das Erwartete zurückgelesen; starten Sie die Aktualisierung noch einmal.</translation>
    </message>
    <message>
        <source>The device refused a request during the update; reconnect it and run the update again.</source>
        <translation>Das Gerät hat während der Aktualisierung eine Anfrage abgelehnt; schließen Sie es erneut an und starten Sie die Aktualisierung noch einmal.</translation>
    </message>
    <message>
        <source>The device was disconnected during the dump; reconnect it and dump the flash again.</source>
        <translation>Das Gerät wurde während des Auslesens getrennt; schließen Sie es erneut an und lesen Sie den Flash-Speicher noch einmal aus.</translation>
    </message>
    <message>
        <source>The device stopped answering during the dump; reconnect it and dump the flash again.</source>
        <translation>Das Gerät hat während des Auslesens aufgehört zu antworten; schließen Sie es erneut an und lesen Sie den Flash-Speicher noch einmal aus.</translation>
    </message>
    <message>
        <source>The device did not read back what was expected during the dump; dump the flash again.</source>
        <translation>Das Gerät hat während des Auslesens nicht das Erwartete zurückgelesen; lesen Sie den Flash-Speicher noch einmal aus.</translation>
    </message>
    <message>
        <source>The device refused a request during the dump; reconnect it and dump the flash again.</source>
        <translation>Das Gerät hat während des Auslesens eine Anfrage abgelehnt; schließen Sie es erneut an und lesen Sie den Flash-Speicher noch einmal aus.</translation>
    </message>
    <message>
        <source>The flash chip (ID %1) is not one the updater knows, so its size is not known and it cannot be dumped.</source>
        <translation>Der Flash-Baustein (ID %1) ist dem Programm nicht bekannt; seine Größe ist daher unbekannt, und er kann nicht ausgelesen werden.</translation>
    </message>
    <message>
        <source>Please select the dump file !</source>
        <translation>Bitte wählen Sie die Auslesedatei!</translation>
    </message>
    <message>
        <source>Please select the burn file !</source>
        <translation>Bitte wählen Sie die zu brennende Datei!</translation>
    </message>
    <message>
        <source>Please execute Get ID function !</source>
        <translation>Bitte führen Sie zuerst „ID lesen“ aus!</translation>
    </message>
    <message>
        <source>Please select the areas to update.</source>
        <translation>Bitte wählen Sie die zu aktualisierenden Bereiche.</translation>
    </message>
    <message>
        <source>No USB firmware file (*.hex) was found.</source>
        <translation>Es wurde keine USB-Firmware-Datei (*.hex) gefunden.</translation>
    </message>
    <message>
        <source>No MCU firmware file (*.bin) was found.</source>
        <translation>Es wurde keine MCU-Firmware-Datei (*.bin) gefunden.</translation>
    </message>
    <message>
        <source>The flash chip could not be identified (the device did not answer &quot;Get ID&quot;), so the USB firmware was not written. Reconnect the device and try again.</source>
        <translation>Der Flash-Baustein konnte nicht erkannt werden (das Gerät hat auf „ID lesen“ nicht geantwortet); die USB-Firmware wurde daher nicht geschrieben. Schließen Sie das Gerät erneut an und versuchen Sie es noch einmal.</translation>
    </message>
    <message>
        <source>Dump firmware has finished!</source>
        <translation>Das Auslesen der Firmware ist abgeschlossen!</translation>
    </message>
    <message>
        <source>Status: Write</source>
        <translation>Status: Schreiben</translation>
    </message>
    <message>
        <source>Status: Compare</source>
        <translation>Status: Vergleichen</translation>
    </message>
    <message>
        <source>Status: Read</source>
        <translation>Status: Lesen</translation>
    </message>
    <message>
        <source>Status: Wait</source>
        <translation>Status: Warten</translation>
    </message>
    <message>
        <source>USB firmware is downloading..</source>
        <translation>USB-Firmware wird übertragen..</translation>
    </message>
    <message>
        <source>USB firmware is verifying..</source>
        <translation>USB-Firmware wird geprüft..</translation>
    </message>
    <message>
        <source>MCU firmware is downloading..</source>
        <translation>MCU-Firmware wird übertragen..</translation>
    </message>
    <message>
        <source>MCU firmware is verifying..</source>
        <translation>MCU-Firmware wird geprüft..</translation>
    </message>
    <message>
        <source>burnbox (No device connected)</source>
        <translation>burnbox (Kein Gerät angeschlossen)</translation>
    </message>
    <message>
        <source>HID Device no found !</source>
        <translation>Kein HID-Gerät gefunden!</translation>
    </message>
    <message>
        <source>Dump Filter failure</source>
        <translation>Fehler beim Auslesen</translation>
    </message>
    <message>
        <source>The disk containing dump file has run out of space, so the dump filter has been stopped.<byte value="xd"/>
<byte value="xd"/>
You must set a new dump file name or restart the graph to clear this filter error.</source>
        <translation>Auf dem Datenträger der Auslesedatei ist kein Platz mehr; das Auslesen wurde daher angehalten.<byte value="xd"/>
<byte value="xd"/>
Wählen Sie einen neuen Namen für die Auslesedatei oder starten Sie das Auslesen neu, um diesen Fehler aufzuheben.</translation>
    </message>
    <message>
        <source>The current firmware version is newer !
Click OK to proceed.</source>
        <translation>Die aktuelle Firmware-Version ist neuer!
Klicken Sie auf OK, um fortzufahren.</translation>
    </message>
    <message>
        <source>The device is in use by %1. Try again when it has finished.</source>
        <translation>Das Gerät wird von %1 benutzt. Versuchen Sie es erneut, wenn es fertig ist.</translation>
    </message>
    <message>
        <source>The device cannot be used: %1</source>
        <translation>Das Gerät kann nicht benutzt werden: %1</translation>
    </message>
    <message>
        <source>The device was disconnected while it was being read. Reconnect it and try again.</source>
        <translation>Die Verbindung zum Gerät wurde getrennt, während es gelesen wurde. Schließen Sie es wieder an und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The update was cancelled. Nothing was written to the device.</source>
        <translation>Das Update wurde abgebrochen. Auf das Gerät wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>Another program changed the device: burnbox has read it again.</source>
        <translation>Ein anderes Programm hat das Gerät verändert: burnbox hat es neu eingelesen.</translation>
    </message>
    <message>
        <source>The simulated device&apos;s state was not saved: %1</source>
        <translation>Der Zustand des simulierten Geräts wurde nicht gespeichert: %1</translation>
    </message>
    <message>
        <source>The update was interrupted (%1): the running pass finishes, then burnbox ends.</source>
        <translation>Die Aktualisierung wurde unterbrochen (%1): Der laufende Durchgang wird beendet, danach schließt burnbox.</translation>
    </message>
    <message>
        <source>The update was interrupted (%1); burnbox ends.</source>
        <translation>Die Aktualisierung wurde unterbrochen (%1); burnbox wird geschlossen.</translation>
    </message>
    <message>
        <source>The dump did not complete; %1 was left as it was.</source>
        <translation>Das Auslesen wurde nicht abgeschlossen; %1 blieb unverändert.</translation>
    </message>
</context>
<context>
    <name>mixer::MixerWindow</name>
    <message>
        <source>&amp;About tonebox…</source>
        <translation>&amp;Über tonebox…</translation>
    </message>
    <message>
        <source>About tonebox</source>
        <translation>Über tonebox</translation>
    </message>
    <message>
        <source>Part of the capture tools %1</source>
        <translation>Teil der Capture-Tools %1</translation>
    </message>
    <message>
        <source>Input audio volume</source>
        <translation>Lautstärke Audioeingang</translation>
    </message>
    <message>
        <source>Mute input audio</source>
        <translation>Audioeingang stummschalten</translation>
    </message>
    <message>
        <source>Earphone volume</source>
        <translation>Lautstärke Kopfhörer</translation>
    </message>
    <message>
        <source>Mute earphone</source>
        <translation>Kopfhörer stummschalten</translation>
    </message>
    <message>
        <source>Microphone volume</source>
        <translation>Lautstärke Mikrofon</translation>
    </message>
    <message>
        <source>Mute microphone</source>
        <translation>Mikrofon stummschalten</translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation>Minimieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>skin::CHexEdit</name>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Einfügen</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>Alles aus&amp;wählen</translation>
    </message>
    <message>
        <source>Con&amp;vert</source>
        <translation>&amp;Umwandeln</translation>
    </message>
</context>
<context>
    <name>updater_ui::BurnboxWindow</name>
    <message>
        <source>&amp;About burnbox…</source>
        <translation>&amp;Über burnbox…</translation>
    </message>
    <message>
        <source>Part of the capture tools %1</source>
        <translation>Teil der Capture-Tools %1</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation>Minimieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>USB firmware</source>
        <translation>USB-Firmware</translation>
    </message>
    <message>
        <source>Current Version: </source>
        <translation>Aktuelle Version: </translation>
    </message>
    <message>
        <source>New Version: </source>
        <translation>Neue Version: </translation>
    </message>
    <message>
        <source>MCU firmware</source>
        <translation>MCU-Firmware</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Update firmware</source>
        <translation>Firmware aktualisieren</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>USB firmware current version</source>
        <translation>Aktuelle Version der USB-Firmware</translation>
    </message>
    <message>
        <source>USB firmware new version</source>
        <translation>Neue Version der USB-Firmware</translation>
    </message>
    <message>
        <source>MCU firmware current version</source>
        <translation>Aktuelle Version der MCU-Firmware</translation>
    </message>
    <message>
        <source>MCU firmware new version</source>
        <translation>Neue Version der MCU-Firmware</translation>
    </message>
    <message>
        <source>About burnbox</source>
        <translation>Über burnbox</translation>
    </message>
    <message>
        <source>burnbox, Version %1</source>
        <translation>burnbox, Version %1</translation>
    </message>
</context>
<context>
    <name>updater_ui::DialogPresenter</name>
    <message>
        <source>All (*)</source>
        <translation>Alle (*)</translation>
    </message>
    <message>
        <source>Text (*.TXT)</source>
        <translation>Text (*.TXT)</translation>
    </message>
    <message>
        <source>Burn File</source>
        <translation>Zu brennende Datei</translation>
    </message>
    <message>
        <source>Dump File</source>
        <translation>Auslesedatei</translation>
    </message>
</context>
<context>
    <name>updater_ui::EngineeringPanel</name>
    <message>
        <source>Bytes done: %1</source>
        <translation>Bytes erledigt: %1</translation>
    </message>
    <message>
        <source>Bytes in all: %1</source>
        <translation>Bytes insgesamt: %1</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>Bausteinname:</translation>
    </message>
    <message>
        <source>Page Size:</source>
        <translation>Seitengröße:</translation>
    </message>
    <message>
        <source>Sector Size:</source>
        <translation>Sektorgröße:</translation>
    </message>
    <message>
        <source>Total Blocks:</source>
        <translation>Blöcke gesamt:</translation>
    </message>
    <message>
        <source>Flash ID:</source>
        <translation>Flash-ID:</translation>
    </message>
    <message>
        <source>Pages per Sector:</source>
        <translation>Seiten je Sektor:</translation>
    </message>
    <message>
        <source>Sectors per Block:</source>
        <translation>Sektoren je Block:</translation>
    </message>
    <message>
        <source>Total Size:</source>
        <translation>Gesamtgröße:</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Device vendor ID</source>
        <translation>Hersteller-ID des Geräts</translation>
    </message>
    <message>
        <source>Device product ID</source>
        <translation>Produkt-ID des Geräts</translation>
    </message>
    <message>
        <source>Open Device</source>
        <translation>Gerät öffnen</translation>
    </message>
    <message>
        <source>Get HDMI Info.</source>
        <translation>HDMI-Info lesen</translation>
    </message>
    <message>
        <source>Can&apos;t find any device !!</source>
        <translation>Kein Gerät gefunden!!</translation>
    </message>
    <message>
        <source>HID device info</source>
        <translation>HID-Geräteinfo</translation>
    </message>
    <message>
        <source>HDMI info</source>
        <translation>HDMI-Info</translation>
    </message>
    <message>
        <source>Device VID : 0x</source>
        <translation>Geräte-VID : 0x</translation>
    </message>
    <message>
        <source>PID : 0x</source>
        <translation>PID : 0x</translation>
    </message>
    <message>
        <source>HID Device Info:</source>
        <translation>HID-Geräteinfo:</translation>
    </message>
    <message>
        <source>HDMI Info:</source>
        <translation>HDMI-Info:</translation>
    </message>
    <message>
        <source>Register / IIC / GPIO</source>
        <translation>Register / IIC / GPIO</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>IIC</source>
        <translation>IIC</translation>
    </message>
    <message>
        <source>GPIO</source>
        <translation>GPIO</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Schreiben</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>Lesen</translation>
    </message>
    <message>
        <source>Register address</source>
        <translation>Registeradresse</translation>
    </message>
    <message>
        <source>Register value</source>
        <translation>Registerwert</translation>
    </message>
    <message>
        <source>IIC device address</source>
        <translation>IIC-Geräteadresse</translation>
    </message>
    <message>
        <source>IIC return code</source>
        <translation>IIC-Rückgabewert</translation>
    </message>
    <message>
        <source>IIC data</source>
        <translation>IIC-Daten</translation>
    </message>
    <message>
        <source>GPIO number</source>
        <translation>GPIO-Nummer</translation>
    </message>
    <message>
        <source>GPIO direction</source>
        <translation>GPIO-Richtung</translation>
    </message>
    <message>
        <source>GPIO value</source>
        <translation>GPIO-Wert</translation>
    </message>
    <message>
        <source>Set GPIO</source>
        <translation>GPIO setzen</translation>
    </message>
    <message>
        <source>Addr : 0x</source>
        <translation>Adr. : 0x</translation>
    </message>
    <message>
        <source>Value : 0x</source>
        <translation>Wert : 0x</translation>
    </message>
    <message>
        <source>Ret cocde : 0x</source>
        <translation>Rückgabe : 0x</translation>
    </message>
    <message>
        <source>Data : 0x</source>
        <translation>Daten : 0x</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>Nummer</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>Richtung</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>Flash Information</source>
        <translation>Flash-Informationen</translation>
    </message>
    <message>
        <source>Get ID</source>
        <translation>ID lesen</translation>
    </message>
    <message>
        <source>Get FW Ver.</source>
        <translation>FW-Version lesen</translation>
    </message>
    <message>
        <source>Burn</source>
        <translation>Brennen</translation>
    </message>
    <message>
        <source>Burn file</source>
        <translation>Zu brennende Datei</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Choose burn file</source>
        <translation>Zu brennende Datei wählen</translation>
    </message>
    <message>
        <source>Dump file</source>
        <translation>Auslesedatei</translation>
    </message>
    <message>
        <source>Choose dump file</source>
        <translation>Auslesedatei wählen</translation>
    </message>
    <message>
        <source>USB Burn</source>
        <translation>USB brennen</translation>
    </message>
    <message>
        <source>MCU Burn</source>
        <translation>MCU brennen</translation>
    </message>
    <message>
        <source>Dump</source>
        <translation>Auslesen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Entire Flash</source>
        <translation>Gesamter Flash</translation>
    </message>
    <message>
        <source>Other Area</source>
        <translation>Anderer Bereich</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>Private Data</source>
        <translation>Private Daten</translation>
    </message>
    <message>
        <source>Customized Data</source>
        <translation>Angepasste Daten</translation>
    </message>
    <message>
        <source>Burn File:</source>
        <translation>Brenndatei:</translation>
    </message>
    <message>
        <source>Dump File:</source>
        <translation>Auslesedatei:</translation>
    </message>
    <message>
        <source>Device Setting:</source>
        <translation>Geräteeinstellung:</translation>
    </message>
    <message>
        <source>Burn Area:</source>
        <translation>Brennbereich:</translation>
    </message>
    <message>
        <source>Burn progress</source>
        <translation>Fortschritt des Brennens</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
</context>
<context>
    <name>updater_ui::PercentageField</name>
    <message>
        <source>Update progress</source>
        <translation>Fortschritt der Aktualisierung</translation>
    </message>
</context>
</TS>
